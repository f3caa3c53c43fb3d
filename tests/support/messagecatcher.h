// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QStringList>

// Collects every warning, critical and fatal message while it lives (QtTest of
// Qt 5 has no failOnWarning). Messages still reach the handler that was there
// before; catchers may nest, and each one sees everything.
class MessageCatcher
{
public:
    MessageCatcher();
    ~MessageCatcher();
    MessageCatcher(const MessageCatcher &) = delete;
    MessageCatcher &operator=(const MessageCatcher &) = delete;

    QStringList messages;

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text);

    MessageCatcher *m_outer = nullptr;
    QtMessageHandler m_previous = nullptr;
};
