#include "TcpListener.h"
