/*
 * Compiles a Qt-style date or time pattern into tokens once and renders a CivilTime from them into
 * a caller's char16_t buffer without QLocale. The constructor compiles the pattern, notes whether
 * every piece was understood and whether any AM/PM marker is present, and sums an upper bound on
 * the rendered length, by which the caller sizes the buffer it passes to render.
 * withFourDigitYears widens two-letter years before a pattern is compiled.
 */
#include "TimePattern.h"

#include <algorithm>
#include <cstring>

namespace tavrik {

namespace {

// The text of the quoted literal whose opening quote stands at pattern[open], '' in it read as one
// quote; end becomes the position of its closing quote, or the pattern's size.
QString quotedLiteral(const QString& pattern, qsizetype open, qsizetype& end)
{
    QString text;
    // 'o''clock' gives o'clock with end on the last quote; with no closing quote end becomes the
    // size, so the caller's i moves past the end and the loop stops.
    for (end = open + 1; end < pattern.size(); ++end) {
        if (pattern[end] != QLatin1Char('\''))
            text += pattern[end];
        else if (end + 1 < pattern.size() && pattern[end + 1] == QLatin1Char('\''))
            text += pattern[++end];
        else
            break;
    }
    return text;
}

} // namespace

bool TimePattern::compile(const QString& pattern, std::vector<Token>& tokens)
{
    bool known = true;
    // Adjacent literals merge into one token, which lets dropEdgeBlanks treat all text around a
    // dropped piece as one blank.
    auto literal = [&tokens](const QString& text) {
        if (!tokens.empty() && tokens.back().kind == Token::Literal)
            tokens.back().text += text;
        else
            tokens.push_back({Token::Literal, text});
    };
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        // Counts the run of one repeated character: "dd.MM.yyyy" reads as dd, ., MM, ., yyyy.
        qsizetype run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c)
            ++run;
        if (c == QLatin1Char('\'')) {
            // '' is a quote character; otherwise a quoted literal runs to the next lone quote.
            if (run >= 2) {
                // Only two quotes are taken; in ''' the third starts a quoted literal on the next
                // pass.
                literal(QStringLiteral("'"));
                i += 2;
                continue;
            }
            qsizetype end = i;
            literal(quotedLiteral(pattern, i, end));
            i = end + 1;
            continue;
        }
        const char ch = c.toLatin1();
        // A single letter gives the unpadded kind, two or more the two-digit kind.
        auto two = [run](Token::Kind one, Token::Kind pair) { return run >= 2 ? pair : one; };
        switch (ch) {
        case 'd':
            // Three or more letters (day names) cannot be rendered here; the token is still
            // pushed, but the pattern is marked incomplete so LocaleFormat uses QLocale.
            if (run > 2)
                known = false;
            tokens.push_back({two(Token::Day, Token::Day2), {}});
            break;
        case 'M':
            if (run > 2)
                known = false;
            tokens.push_back({two(Token::Month, Token::Month2), {}});
            break;
        // Every run of y becomes one four-digit year, so y and yy alike render at least four
        // digits.
        case 'y': tokens.push_back({Token::Year4, {}}); break;
        case 'H': tokens.push_back({two(Token::Hour, Token::Hour2), {}}); break;
        case 'h': tokens.push_back({two(Token::Hour12, Token::Hour12x2), {}}); break;
        case 'm': tokens.push_back({two(Token::Minute, Token::Minute2), {}}); break;
        case 's': tokens.push_back({two(Token::Second, Token::Second2), {}}); break;
        case 'A':
        case 'a': {
            // ap and AP count as one marker; both letters must share a case for upper or lower,
            // and any mix shows the locale text as it is.
            const bool pair = i + 1 < pattern.size() && pattern[i + 1].toLower() == QLatin1Char('p');
            const bool upper = pair ? (ch == 'A' && pattern[i + 1] == QLatin1Char('P')) : ch == 'A';
            const bool lower = pair ? (ch == 'a' && pattern[i + 1] == QLatin1Char('p')) : ch == 'a';
            tokens.push_back({upper ? Token::AmPmUpper : lower ? Token::AmPmLower : Token::AmPmAsIs, {}});
            // Moves past one or two letters, not the whole run, so aa gives two markers.
            i += pair ? 2 : 1;
            continue;
        }
        case 't': break; // the time zone name is not shown
        // z (milliseconds) has no token here, so the pattern goes to QLocale.
        case 'z': known = false; break;
        default: literal(QString(run, c)); break;
        }
        i += run;
    }
    dropEdgeBlanks(tokens);
    return known;
}

// For "HH:mm:ss t" the dropped t leaves a trailing " " token, which is popped; leading blanks go
// the same way, and trailing spaces of a last literal are chopped.
void TimePattern::dropEdgeBlanks(std::vector<Token>& tokens)
{
    // A left-out zone name leaves blanks behind.
    auto blank = [](const Token& t) { return t.kind == Token::Literal && t.text.trimmed().isEmpty(); };
    while (!tokens.empty() && blank(tokens.back()))
        tokens.pop_back();
    while (!tokens.empty() && blank(tokens.front()))
        tokens.erase(tokens.begin());
    if (!tokens.empty() && tokens.back().kind == Token::Literal)
        while (tokens.back().text.endsWith(QLatin1Char(' ')))
            tokens.back().text.chop(1);
}

TimePattern::TimePattern(const QString& pattern, const QString& amText, const QString& pmText)
    : m_amText(amText), m_pmText(pmText)
{
    m_complete = compile(pattern, m_tokens);
    m_hasAmPm = std::any_of(m_tokens.begin(), m_tokens.end(), [](const Token& t) {
        return t.kind == Token::AmPmUpper || t.kind == Token::AmPmLower || t.kind == Token::AmPmAsIs;
    });
    // A 64-bit year has at most 20 characters; changing case may make a character up to three.
    const qsizetype amPmLength = std::max(m_amText.size(), m_pmText.size()) * 3;
    for (const Token& tok : m_tokens)
        m_longestText += tok.kind == Token::Literal ? tok.text.size() : tok.kind >= Token::AmPmUpper ? amPmLength : 20;
}

char16_t* TimePattern::render(const CivilTime& t, char16_t* p) const
{
    auto putText = [&p](const QString& s) {
        std::memcpy(static_cast<void*>(p), s.constData(), static_cast<size_t>(s.size()) * sizeof(char16_t));
        p += s.size();
    };
    auto putDigits = [&p](qint64 value, int minDigits) {
        // Fast path for two-digit parts: 7 gives 07 with two digits, 7 with one.
        if (value >= 0 && value < 100 && minDigits <= 2) {
            // Days, months, hours, minutes and seconds.
            if (value >= 10 || minDigits == 2)
                *p++ = static_cast<char16_t>(u'0' + value / 10);
            *p++ = static_cast<char16_t>(u'0' + value % 10);
            return;
        }
        // The sign comes before the padding, so year -5 gives -0005, and year 987 pads to 0987.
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
    // Hours 0 and 12 give 12, hour 13 gives 1.
    const int hour12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
    // h shows the 12-hour value only when the pattern has an AM/PM marker; without one, 15:00
    // shows 15.
    const int hour = m_hasAmPm ? hour12 : t.hour;
    // Hours 0-11 take the AM text, 12-23 the PM text.
    const QString& amPmText = t.hour < 12 ? m_amText : m_pmText;
    for (const Token& tok : m_tokens) {
        switch (tok.kind) {
        case Token::Literal: putText(tok.text); break;
        case Token::Day: putDigits(t.day, 1); break;
        case Token::Day2: putDigits(t.day, 2); break;
        case Token::Month: putDigits(t.month, 1); break;
        case Token::Month2: putDigits(t.month, 2); break;
        case Token::Year4: putDigits(t.year, 4); break;
        case Token::Hour: putDigits(t.hour, 1); break;
        case Token::Hour2: putDigits(t.hour, 2); break;
        case Token::Hour12: putDigits(hour, 1); break;
        case Token::Hour12x2: putDigits(hour, 2); break;
        case Token::Minute: putDigits(t.minute, 1); break;
        case Token::Minute2: putDigits(t.minute, 2); break;
        case Token::Second: putDigits(t.second, 1); break;
        case Token::Second2: putDigits(t.second, 2); break;
        case Token::AmPmUpper: putText(amPmText.toUpper()); break;
        case Token::AmPmLower: putText(amPmText.toLower()); break;
        case Token::AmPmAsIs: putText(amPmText); break;
        }
    }
    return p;
}

QString TimePattern::withFourDigitYears(const QString& pattern)
{
    QString out;
    for (qsizetype i = 0; i < pattern.size();) {
        qsizetype run = 1;
        // Only a run of exactly two y becomes yyyy: dd.MM.yy gives dd.MM.yyyy, while y and yyy
        // stay as they are.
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

} // namespace tavrik
