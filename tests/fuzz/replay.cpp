// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Replays a committed fuzzing corpus through the same entry point that
// libFuzzer drives, so a normal build checks every input that once failed.
#include "fuzzcheck.h"

#include <QDirIterator>
#include <QtTest>

class TestFuzzReplay : public QObject
{
    Q_OBJECT

private slots:
    void replay_data();
    void replay();
};

void TestFuzzReplay::replay_data()
{
    QTest::addColumn<QString>("path");
    const QString corpus = QStringLiteral(KIV_FUZZ_CORPUS);
    QDirIterator it(corpus, QDir::Files, QDirIterator::Subdirectories);
    QStringList paths;
    while (it.hasNext())
        paths.append(it.next());
    paths.sort();
    QVERIFY2(!paths.isEmpty(), qPrintable(corpus));
    for (const QString &path : qAsConst(paths))
        QTest::newRow(qPrintable(QDir(corpus).relativeFilePath(path))) << path;
}

void TestFuzzReplay::replay()
{
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray input = file.readAll();
    QCOMPARE(LLVMFuzzerTestOneInput(reinterpret_cast<const unsigned char *>(input.constData()),
                                    size_t(input.size())),
             0);
}

#ifdef KIV_FUZZ_GUI
QTEST_MAIN(TestFuzzReplay)
#else
QTEST_GUILESS_MAIN(TestFuzzReplay)
#endif
#include "replay.moc"
