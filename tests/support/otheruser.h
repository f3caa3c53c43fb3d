// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QHash>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <sys/types.h>

// The unprivileged user nobody, for the tests that need a second user. Its
// programs run from copies in a folder of their own that every user can
// enter: the build tree may lie below a private folder (a clone in a
// mktemp -d folder), where nobody could not reach it. The copies go once
// the object does.
class OtherUser
{
public:
    OtherUser();

    // Empty when this machine can run programs as nobody; otherwise why not.
    QString whyUnavailable() const;

    // Copies program and the named folders beside it (its plug-ins) and
    // checks that nobody may run the copy; returns the copy's path, or an
    // empty string with the reason in error().
    QString publish(const QString &program, const QStringList &besides = {});
    // The copy publish() made of program, or program itself.
    QString published(const QString &program) const { return m_published.value(program, program); }
    QString error() const { return m_error; }

    // setpriv's arguments that run command as nobody, with no other groups;
    // a published program runs from its copy.
    QStringList asUser(const QStringList &command) const;
    // Runs command as nobody to its end: its exit code, or -1.
    int run(const QStringList &command, QByteArray *output = nullptr) const;
    // Hands path and everything below it to nobody.
    bool chownTree(const QString &path) const;

    // A folder that every user can enter, for the copies and for what else
    // nobody must reach; empty if there is none.
    static QString openFolder();

private:
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    bool m_exists = false;
    std::unique_ptr<QTemporaryDir> m_copies;
    QHash<QString, QString> m_published;
    QString m_error;
};
