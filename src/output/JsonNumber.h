#pragma once

namespace tavrik {

// The JSON text of one value: the shortest text that reads back as the same double, exactly as
// std::to_chars writes it (23.25, 5.5360000000000005, 1e+05), or null when it is not finite.
// out needs room for 32 bytes; returns the end of the text.
char* writeJsonNumber(char* out, double value);

} // namespace tavrik
