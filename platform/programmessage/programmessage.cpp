// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "programmessage.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <limits>

namespace {

bool isControl(QChar c)
{
    switch (c.category()) {
    case QChar::Other_Control: // C0, DEL and C1: a terminal acts on them
    case QChar::Other_Format: // bidirectional overrides reorder what follows
    case QChar::Other_Surrogate: // a lone half of a pair, unprintable
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

QString escaped(QChar c)
{
    const ushort code = c.unicode();
    return code < 0x100 ? QStringLiteral("\\x%1").arg(code, 2, 16, QLatin1Char('0'))
                        : QStringLiteral("\\u%1").arg(code, 4, 16, QLatin1Char('0'));
}

// Escaped, up to limit characters: an escape or a surrogate pair is never
// split. Whether all of the text fitted goes to *complete.
QString escapedText(const QString &text, int limit, bool *complete)
{
    QString result;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool pair
            = c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        QString piece;
        if (!pair)
            piece = isControl(c) ? escaped(c) : QString(c);
        else if (const uint code = QChar::surrogateToUcs4(c, text.at(i + 1));
                 QChar::category(code) == QChar::Other_Format)
            piece = QStringLiteral("\\U%1").arg(code, 8, 16, QLatin1Char('0')); // tag characters
        else
            piece = text.mid(i, 2);
        if (result.size() + piece.size() > limit) {
            *complete = false;
            return result;
        }
        result += piece;
        if (pair)
            ++i;
    }
    *complete = true;
    return result;
}

QString outsideText(const QString &text)
{
    static const QString cut = QStringLiteral("...");
    bool complete = false;
    const QString whole = escapedText(text, MaxOutsideTextLength, &complete);
    if (complete)
        return whole;
    return escapedText(text, MaxOutsideTextLength - cut.size(), &complete) + cut;
}

// %1 to %9 in one pass, so that a "%2" in a text from outside stays as it is.
QString substituted(const QString &format, const QStringList &outside)
{
    QString result;
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('%') && i + 1 < format.size()) {
            const int number = format.at(i + 1).digitValue();
            if (number >= 1 && number <= outside.size()) {
                result += outsideText(outside.at(number - 1));
                ++i;
                continue;
            }
        }
        result += c;
    }
    return result;
}

QString programName()
{
    if (QCoreApplication::instance())
        return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return QString::fromLocal8Bit(program_invocation_short_name);
}

} // namespace

QString programMessageLine(const QString &format, const QStringList &outside)
{
    bool complete = false;
    return escapedText(programName() + QStringLiteral(": ") + substituted(format, outside),
                       std::numeric_limits<int>::max(), &complete);
}

void printProgramMessage(const QString &format, const QStringList &outside)
{
    std::fprintf(stderr, "%s\n", programMessageLine(format, outside).toLocal8Bit().constData());
}
