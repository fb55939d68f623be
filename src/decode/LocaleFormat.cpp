/*
 * Sets up a locale's date and time patterns once and renders beacon times with them, either
 * through compiled TimePatterns or through QLocale, and hands numbers to the shared number writers
 * with the locale's decimal separator.
 */
#include "LocaleFormat.h"

#include "NumberText.h"
#include "UtcTime.h"

#include <QDateTime>
#include <QVarLengthArray>

#include <cstring>

namespace tavrik {

LocaleFormat::LocaleFormat(const QLocale& locale)
    : m_locale(locale), m_decimalPoint(locale.decimalPoint().at(0)),
      m_decimalPointUtf8(locale.decimalPoint().left(4).toUtf8())
{
    // The C locale gets fixed ISO-style patterns instead of its own.
    if (locale.language() == QLocale::C) {
        m_datePattern = QStringLiteral("yyyy-MM-dd");
        m_timePattern = QStringLiteral("HH:mm:ss");
    } else {
        m_datePattern = TimePattern::withFourDigitYears(locale.dateFormat(QLocale::ShortFormat));
        m_timePattern = locale.timeFormat(QLocale::LongFormat);
    }
    m_date = TimePattern(m_datePattern, locale.amText(), locale.pmText());
    m_time = TimePattern(m_timePattern, locale.amText(), locale.pmText());
    // Either pattern holding a piece that compile cannot render, such as ddd, MMMM or z, sends
    // every time text through QLocale.
    m_useQLocale = !m_date.isComplete() || !m_time.isComplete();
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
    // Midnight is judged on the UTC civil time, so on both paths such a time shows its date alone.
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
    QVarLengthArray<char16_t, 64> buffer(m_date.longestText() + 1 + m_time.longestText());
    char16_t* p = m_date.render(t, buffer.data());
    if (!midnight) {
        *p++ = u' ';
        p = m_time.render(t, p);
    }
    const qsizetype length = p - buffer.data();
    // Resizing only on a length change keeps out's existing allocation when successive texts have
    // equal length.
    if (out.size() != length)
        out.resize(length);
    std::memcpy(static_cast<void*>(out.data()), buffer.data(), static_cast<size_t>(length) * sizeof(char16_t));
}

QString LocaleFormat::numberText(double value) const
{
    return tavrik::numberText(value, m_decimalPoint);
}

int LocaleFormat::writeFixed2(double value, char* out) const
{
    return writeTwoDecimalText(value, m_decimalPointUtf8, out);
}

QString LocaleFormat::fixed2Text(double value) const
{
    char text[Fixed2MaxSize];
    return QString::fromUtf8(text, writeFixed2(value, text));
}

} // namespace tavrik
