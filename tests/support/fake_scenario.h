#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTest>

// Points the MP4Box stand-in (fake_mp4box.cpp) at a scenario for the programs started next: the
// text is written to scenario.txt in the folder.
inline void use_fake_scenario(const QString& folder, const QByteArray& scenario) {
    const QString path = QDir(folder).filePath(QStringLiteral("scenario.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(scenario) == scenario.size());
    file.close();
    qputenv("FAKE_MP4BOX_SCENARIO", QFile::encodeName(path));
}

// The scenario line that replays one of the recorded MP4Box transcripts of tests/data/mp4box.
inline QByteArray transcript_line(const QString& transcript) {
    return "transcript=" +
           QFile::encodeName(QStringLiteral(QUILLANE_TEST_DATA "/mp4box/") + transcript) + "\n";
}
