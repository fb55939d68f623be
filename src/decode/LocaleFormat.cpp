#include "LocaleFormat.h"

#include "UtcTime.h"

#include <QDateTime>
#include <QVarLengthArray>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

namespace tavrik {

namespace {

// The magnitude of a value rounded to 15 significant digits, an exact tie away from zero:
// d.dddddddddddddd times 10^exponent.
struct DecimalDigits
{
    char digits[15];
    int exponent;
};

// Writes value's decimal digits to out; returns their count.
template <size_t N> int integerDigits(quint64 value, char (&out)[N])
{
    return static_cast<int>(std::to_chars(out, out + N, value).ptr - out);
}

DecimalDigits fromShortDecimal(ShortDecimal decimal)
{
    DecimalDigits result;
    const int n = integerDigits(decimal.digits, result.digits);
    std::memset(result.digits + n, '0', static_cast<size_t>(15 - n));
    result.exponent = n - 1 - decimal.decimals;
    return result;
}

// When the exact binary value of magnitude has 16 significant digits and the last one is 5, it
// lies halfway between two 15-digit decimals: returns those 16 digits and the exponent of the
// first. Such values are dyadic: an odd mantissa m times 2^e.
bool sixteenDigitTie(double magnitude, quint64& digits, int& exponent)
{
    int binaryExponent = 0;
    const double fraction = std::frexp(magnitude, &binaryExponent);
    auto mantissa = static_cast<quint64>(std::ldexp(fraction, 53));
    binaryExponent -= 53;
    const int zeros = std::countr_zero(mantissa);
    mantissa >>= zeros;
    binaryExponent += zeros;
    constexpr quint64 Low = 1000000000000000ULL, High = 10 * Low;
    if (binaryExponent >= 0) {
        // A whole number: its digits, without trailing zeros, must end in 5.
        if (magnitude >= 2e16)
            return false;
        auto whole = static_cast<quint64>(magnitude);
        int tens = 0;
        while (whole % 10 == 0) {
            whole /= 10;
            ++tens;
        }
        digits = whole;
        exponent = 15 + tens;
        return whole >= Low && whole < High && whole % 10 == 5;
    }
    // m * 2^-n = m * 5^n / 10^n, whose last digit is 5.
    const int n = -binaryExponent;
    quint64 scaled = mantissa;
    for (int i = 0; i < n; ++i) {
        if (scaled >= High / 5)
            return false;
        scaled *= 5;
    }
    digits = scaled;
    exponent = 15 - n;
    return scaled >= Low;
}

DecimalDigits fifteenDigits(double value)
{
    const double magnitude = std::fabs(value);
    if (const std::optional<ShortDecimal> decimal = shortDecimal(magnitude))
        return fromShortDecimal(*decimal);
    DecimalDigits result;
    quint64 tie = 0;
    if (sixteenDigitTie(magnitude, tie, result.exponent)) {
        quint64 rounded = tie / 10 + 1;
        if (rounded == 1000000000000000ULL) {
            rounded /= 10;
            ++result.exponent;
        }
        integerDigits(rounded, result.digits);
        return result;
    }
    // d.dddddddddddddde-dd, correctly rounded from the binary value.
    char text[32];
    const char* end = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific, 14).ptr;
    result.digits[0] = text[0];
    std::memcpy(result.digits + 1, text + 2, 14);
    const char* e = text + 17;
    std::from_chars(e + (*e == '+' ? 1 : 0), end, result.exponent);
    return result;
}

using Token = LocaleFormat::Token;

// Splits a Qt date/time pattern into tokens. Two-digit years become four-digit years and time
// zone names are left out. Returns false for tokens the renderer does not know.
bool compilePattern(const QString& pattern, std::vector<Token>& tokens)
{
    bool known = true;
    auto literal = [&tokens](const QString& text) {
        if (!tokens.empty() && tokens.back().kind == Token::Literal)
            tokens.back().text += text;
        else
            tokens.push_back({Token::Literal, text});
    };
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        qsizetype run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c)
            ++run;
        if (c == QLatin1Char('\'')) {
            // '' is a quote character; otherwise a quoted literal runs to the next lone quote.
            if (run >= 2) {
                literal(QStringLiteral("'"));
                i += 2;
                continue;
            }
            QString text;
            qsizetype end = i + 1;
            for (; end < pattern.size(); ++end) {
                if (pattern[end] != QLatin1Char('\''))
                    text += pattern[end];
                else if (end + 1 < pattern.size() && pattern[end + 1] == QLatin1Char('\''))
                    text += pattern[++end];
                else
                    break;
            }
            literal(text);
            i = end + 1;
            continue;
        }
        const char ch = c.toLatin1();
        auto two = [run](Token::Kind one, Token::Kind pair) { return run >= 2 ? pair : one; };
        switch (ch) {
        case 'd':
            if (run > 2)
                known = false;
            tokens.push_back({two(Token::Day, Token::Day2), {}});
            break;
        case 'M':
            if (run > 2)
                known = false;
            tokens.push_back({two(Token::Month, Token::Month2), {}});
            break;
        case 'y': tokens.push_back({Token::Year4, {}}); break;
        case 'H': tokens.push_back({two(Token::Hour, Token::Hour2), {}}); break;
        case 'h': tokens.push_back({two(Token::Hour12, Token::Hour12x2), {}}); break;
        case 'm': tokens.push_back({two(Token::Minute, Token::Minute2), {}}); break;
        case 's': tokens.push_back({two(Token::Second, Token::Second2), {}}); break;
        case 'A':
        case 'a': {
            const bool pair = i + 1 < pattern.size() && pattern[i + 1].toLower() == QLatin1Char('p');
            const bool upper = pair ? (ch == 'A' && pattern[i + 1] == QLatin1Char('P')) : ch == 'A';
            const bool lower = pair ? (ch == 'a' && pattern[i + 1] == QLatin1Char('p')) : ch == 'a';
            tokens.push_back({upper ? Token::AmPmUpper : lower ? Token::AmPmLower : Token::AmPmAsIs, {}});
            i += pair ? 2 : 1;
            continue;
        }
        case 't': break; // the time zone name is not shown
        case 'z': known = false; break;
        default: literal(QString(run, c)); break;
        }
        i += run;
    }
    // A left-out zone name leaves blanks behind.
    auto blank = [](const Token& t) { return t.kind == Token::Literal && t.text.trimmed().isEmpty(); };
    while (!tokens.empty() && blank(tokens.back()))
        tokens.pop_back();
    while (!tokens.empty() && blank(tokens.front()))
        tokens.erase(tokens.begin());
    if (!tokens.empty() && tokens.back().kind == Token::Literal)
        while (tokens.back().text.endsWith(QLatin1Char(' ')))
            tokens.back().text.chop(1);
    return known;
}

bool hasAmPm(const std::vector<Token>& tokens)
{
    for (const Token& t : tokens)
        if (t.kind == Token::AmPmUpper || t.kind == Token::AmPmLower || t.kind == Token::AmPmAsIs)
            return true;
    return false;
}

QString fourDigitYears(QString pattern)
{
    // "yy" alone becomes "yyyy"; "yyyy" stays.
    QString out;
    for (qsizetype i = 0; i < pattern.size();) {
        qsizetype run = 1;
        while (pattern[i] == QLatin1Char('y') && i + run < pattern.size() && pattern[i + run] == QLatin1Char('y'))
            ++run;
        if (pattern[i] == QLatin1Char('y') && run == 2)
            out += QStringLiteral("yyyy");
        else
            out += pattern.mid(i, run);
        i += run;
    }
    return out;
}

} // namespace

std::optional<ShortDecimal> shortDecimal(double magnitude)
{
    // Whole numbers, then up to 3 and up to 8 decimals. A candidate holds when dividing it by the
    // power of ten, which is correctly rounded, gives the value back.
    constexpr struct
    {
        double scale;
        int decimals;
    } tries[] = {{1, 0}, {1e3, 3}, {1e8, 8}};
    if (!(magnitude < 1e15))
        return std::nullopt;
    for (const auto& t : tries) {
        const double scaled = magnitude * t.scale;
        if (scaled >= 1e15)
            return std::nullopt;
        auto digits = static_cast<quint64>(scaled + 0.5);
        if (static_cast<double>(digits) / t.scale != magnitude)
            continue;
        int decimals = t.decimals;
        for (; decimals > 0 && digits % 10 == 0; --decimals)
            digits /= 10;
        return ShortDecimal{digits, decimals};
    }
    return std::nullopt;
}

LocaleFormat::LocaleFormat(const QLocale& locale)
    : m_locale(locale), m_decimalPoint(locale.decimalPoint().at(0)),
      m_decimalPointUtf8(locale.decimalPoint().left(4).toUtf8()), m_amText(locale.amText()), m_pmText(locale.pmText())
{
    if (locale.language() == QLocale::C) {
        m_datePattern = QStringLiteral("yyyy-MM-dd");
        m_timePattern = QStringLiteral("HH:mm:ss");
    } else {
        m_datePattern = fourDigitYears(locale.dateFormat(QLocale::ShortFormat));
        m_timePattern = locale.timeFormat(QLocale::LongFormat);
    }
    const bool dateKnown = compilePattern(m_datePattern, m_date);
    const bool timeKnown = compilePattern(m_timePattern, m_time);
    m_useQLocale = !dateKnown || !timeKnown;
    m_dateHasAmPm = hasAmPm(m_date);
    m_timeHasAmPm = hasAmPm(m_time);
    // The longest text the tokens can make: a 64-bit year has at most 20 characters.
    // Changing case may make a character up to three.
    const qsizetype amPmLength = std::max(m_amText.size(), m_pmText.size()) * 3;
    m_longestTimeText = 1;
    for (const std::vector<Token>* tokens : {&m_date, &m_time})
        for (const Token& tok : *tokens)
            m_longestTimeText += tok.kind == Token::Literal ? tok.text.size()
                                 : tok.kind >= Token::AmPmUpper ? amPmLength
                                                                 : 20;
    if (m_useQLocale) {
        // Rebuild the time pattern without its zone name for QLocale.
        m_timePattern.remove(QLatin1Char('t'));
        m_timePattern = m_timePattern.trimmed();
    }
}

QString LocaleFormat::unixTimeText(qint64 seconds) const
{
    QString text;
    writeUnixTimeText(seconds, text);
    return text;
}

void LocaleFormat::writeUnixTimeText(qint64 seconds, QString& out) const
{
    const CivilTime t = civilTime(seconds);
    const bool midnight = t.hour == 0 && t.minute == 0 && t.second == 0;
    if (m_useQLocale) {
        const QDateTime dt = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
        out = m_locale.toString(dt.date(), m_datePattern);
        if (!midnight)
            out += QLatin1Char(' ') + m_locale.toString(dt.time(), m_timePattern);
        return;
    }
    // Rendered through a pointer into a buffer on the stack, with room for the longest text the
    // patterns can make, then copied into out, whose room is reused.
    QVarLengthArray<char16_t, 64> buffer(m_longestTimeText);
    char16_t* p = buffer.data();
    auto putText = [&p](const QString& s) {
        std::memcpy(static_cast<void*>(p), s.constData(), static_cast<size_t>(s.size()) * sizeof(char16_t));
        p += s.size();
    };
    auto putDigits = [&p](qint64 value, int minDigits) {
        if (value >= 0 && value < 100 && minDigits <= 2) {
            // Days, months, hours, minutes and seconds.
            if (value >= 10 || minDigits == 2)
                *p++ = static_cast<char16_t>(u'0' + value / 10);
            *p++ = static_cast<char16_t>(u'0' + value % 10);
            return;
        }
        if (value < 0) {
            *p++ = u'-';
            value = -value;
        }
        char16_t digits[24];
        int n = 0;
        do {
            digits[n++] = static_cast<char16_t>(u'0' + value % 10);
            value /= 10;
        } while (value > 0);
        for (int i = n; i < minDigits; ++i)
            *p++ = u'0';
        while (n > 0)
            *p++ = digits[--n];
    };
    const int hour12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
    const QString& amPmText = t.hour < 12 ? m_amText : m_pmText;
    auto render = [&](const std::vector<Token>& tokens, bool amPm) {
        for (const Token& tok : tokens) {
            switch (tok.kind) {
            case Token::Literal: putText(tok.text); break;
            case Token::Day: putDigits(t.day, 1); break;
            case Token::Day2: putDigits(t.day, 2); break;
            case Token::Month: putDigits(t.month, 1); break;
            case Token::Month2: putDigits(t.month, 2); break;
            case Token::Year4: putDigits(t.year, 4); break;
            case Token::Hour: putDigits(t.hour, 1); break;
            case Token::Hour2: putDigits(t.hour, 2); break;
            case Token::Hour12: putDigits(amPm ? hour12 : t.hour, 1); break;
            case Token::Hour12x2: putDigits(amPm ? hour12 : t.hour, 2); break;
            case Token::Minute: putDigits(t.minute, 1); break;
            case Token::Minute2: putDigits(t.minute, 2); break;
            case Token::Second: putDigits(t.second, 1); break;
            case Token::Second2: putDigits(t.second, 2); break;
            case Token::AmPmUpper: putText(amPmText.toUpper()); break;
            case Token::AmPmLower: putText(amPmText.toLower()); break;
            case Token::AmPmAsIs: putText(amPmText); break;
            }
        }
    };
    render(m_date, m_dateHasAmPm);
    if (!midnight) {
        *p++ = u' ';
        render(m_time, m_timeHasAmPm);
    }
    const qsizetype length = p - buffer.data();
    if (out.size() != length)
        out.resize(length);
    std::memcpy(static_cast<void*>(out.data()), buffer.data(), static_cast<size_t>(length) * sizeof(char16_t));
}

QString LocaleFormat::numberText(double value) const
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    if (value == 0)
        return QStringLiteral("0");

    const DecimalDigits decimal = fifteenDigits(value);
    const char* digits = decimal.digits;
    const int exponent = decimal.exponent;
    int nd = 15;
    while (nd > 1 && digits[nd - 1] == '0')
        --nd;

    // At most a sign, 15 digits, the separator, 14 zeros or an exponent of three digits.
    char16_t text[40];
    char16_t* p = text;
    const char16_t point = m_decimalPoint.unicode();
    auto put = [&p](const char* from, int count) {
        for (int i = 0; i < count; ++i)
            *p++ = static_cast<char16_t>(from[i]);
    };
    if (value < 0)
        *p++ = u'-';
    if (exponent < -4 || exponent >= 15) {
        *p++ = static_cast<char16_t>(digits[0]);
        if (nd > 1) {
            *p++ = point;
            put(digits + 1, nd - 1);
        }
        *p++ = u'E';
        *p++ = exponent < 0 ? u'-' : u'+';
        char exponentDigits[4];
        const int n = integerDigits(static_cast<quint64>(std::abs(exponent)), exponentDigits);
        if (n < 2)
            *p++ = u'0';
        put(exponentDigits, n);
    } else if (exponent < 0) {
        *p++ = u'0';
        *p++ = point;
        for (int i = -1; i > exponent; --i)
            *p++ = u'0';
        put(digits, nd);
    } else {
        put(digits, std::min(nd, exponent + 1));
        for (int i = nd; i <= exponent; ++i)
            *p++ = u'0';
        if (nd > exponent + 1) {
            *p++ = point;
            put(digits + exponent + 1, nd - exponent - 1);
        }
    }
    return QString(reinterpret_cast<const QChar*>(text), p - text);
}

int LocaleFormat::writeFixed2(double value, char* out) const
{
    if (!std::isfinite(value)) {
        const char* text = std::isnan(value) ? "NaN" : value > 0 ? "Infinity" : "-Infinity";
        const int n = static_cast<int>(std::strlen(text));
        std::memcpy(out, text, static_cast<size_t>(n));
        return n;
    }
    // Round the value's 15-digit decimal text, not its binary value, so that 2.675 and 1.005 go
    // up the way a person reading them expects; ties go away from zero.
    char kept[400];
    int nk = 0;
    if (const std::optional<ShortDecimal> exact = shortDecimal(std::fabs(value))) {
        // digits / 10^decimals exactly: round the whole number of hundredths.
        quint64 hundredths = exact->digits;
        int decimals = exact->decimals;
        for (; decimals < 2; ++decimals)
            hundredths *= 10;
        if (decimals > 2) {
            quint64 unit = 1;
            for (int i = 2; i < decimals; ++i)
                unit *= 10;
            hundredths = hundredths / unit + (hundredths % unit >= unit / 2 ? 1 : 0);
        }
        nk = integerDigits(hundredths, kept);
    } else {
        const DecimalDigits decimal = fifteenDigits(value);
        const char* digits = decimal.digits;
        const int exponent = decimal.exponent;
        const int nd = 15;
        // The digits down to the hundredths.
        const int keep = exponent + 3;
        for (int i = 0; i < keep; ++i)
            kept[nk++] = i < nd ? digits[i] : '0';
        if (keep >= 0 && keep < nd && digits[keep] >= '5') {
            int i = nk - 1;
            for (; i >= 0 && kept[i] == '9'; --i)
                kept[i] = '0';
            if (i >= 0) {
                ++kept[i];
            } else {
                std::memmove(kept + 1, kept, static_cast<size_t>(nk));
                kept[0] = '1';
                ++nk;
            }
        }
    }
    // At least three digits ("050" for 0.5).
    if (nk < 3) {
        std::memmove(kept + 3 - nk, kept, static_cast<size_t>(nk));
        std::memset(kept, '0', static_cast<size_t>(3 - nk));
        nk = 3;
    }
    bool zero = true;
    for (int i = 0; i < nk; ++i)
        zero = zero && kept[i] == '0';
    char* p = out;
    if (value < 0 && !zero)
        *p++ = '-';
    std::memcpy(p, kept, static_cast<size_t>(nk - 2));
    p += nk - 2;
    std::memcpy(p, m_decimalPointUtf8.constData(), static_cast<size_t>(m_decimalPointUtf8.size()));
    p += m_decimalPointUtf8.size();
    *p++ = kept[nk - 2];
    *p++ = kept[nk - 1];
    return static_cast<int>(p - out);
}

QString LocaleFormat::fixed2Text(double value) const
{
    char text[Fixed2MaxSize];
    return QString::fromUtf8(text, writeFixed2(value, text));
}

} // namespace tavrik
