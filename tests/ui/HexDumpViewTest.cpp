/*
 * Tests feed raw bytes to a HexDumpView and check how it splits them into lines, how keys select
 * and copy whole lines, and how appended text is trimmed to a line limit.
 */
#include "ui/HexDumpView.h"

#include "../QtPrinters.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavrik;

TEST(HexDumpView, SplitsLinesAtLfWithOrWithoutCr)
{
    const struct
    {
        QByteArray text;
        QStringList lines;
    } cases[] = {
        {"", {""}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b", ""}},
        {"a\nb", {"a", "b"}},
        {"a\r\n\r\nb\n", {"a", "", "b", ""}},
        {"\xC0 \xB5", {QString::fromLatin1("\xC0 \xB5")}},
    };
    HexDumpView view;
    for (const auto& c : cases) {
        view.setText(c.text);
        QStringList lines;
        for (qsizetype i = 0; i < view.lineCount(); ++i)
            lines << view.line(i);
        EXPECT_EQ(lines, c.lines) << c.text.constData();
        EXPECT_EQ(view.toPlainText(), c.lines.join('\n'));
    }
}

TEST(HexDumpView, KeysSelectLinesAndCopyThem)
{
    HexDumpView view;
    view.resize(300, 200);
    view.show();
    view.setText("00 01\r\n00 02\r\n00 03\r\n00 04");
    QTest::keyClick(&view, Qt::Key_Down);                    // line 1
    QTest::keyClick(&view, Qt::Key_Down, Qt::ShiftModifier); // lines 1-2
    EXPECT_EQ(view.selectionFirst(), 1);
    EXPECT_EQ(view.selectionLast(), 2);
    QTest::keySequence(&view, QKeySequence::Copy);
    // Copied lines each end in a bare newline; the carriage returns are gone.
    EXPECT_EQ(QApplication::clipboard()->text(), "00 02\n00 03\n");
    QTest::keySequence(&view, QKeySequence::SelectAll);
    EXPECT_EQ(view.selectedText(), "00 01\n00 02\n00 03\n00 04\n");
    // New text drops the old selection.
    view.setText("x");
    EXPECT_TRUE(view.selectedText().isEmpty());
}

TEST(HexDumpView, AppendedLinesFollowAndTheOldestLeave)
{
    HexDumpView view;
    view.resize(300, 100);
    view.show();
    view.setText("00 01\r\n");
    for (int i = 2; i <= 9; ++i)
        view.appendText(QStringLiteral("00 %1\r\n").arg(i, 2, 10, QLatin1Char('0')).toLatin1(), 3);
    // At most twice the limit stays, cut back to the newest three and the empty last line.
    ASSERT_LE(view.lineCount(), 7);
    EXPECT_EQ(view.line(view.lineCount() - 2), "00 09");
    EXPECT_EQ(view.line(view.lineCount() - 1), "");
    EXPECT_TRUE(view.toPlainText().endsWith("00 07\n00 08\n00 09\n"));
}
