/*
 * Settings written through one store must reach an ini file and come back through a second store
 * on the same path. Keys that are absent, or whose text does not fit the requested type, must read
 * as their default. Each test has its own temporary directory, so nothing carries over between
 * them.
 */
#include "platform/settings/qt_settings_store.hpp"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "settings/stored_settings.hpp"

using tervalo::platform::QtSettingsStore;

class QtSettingsStoreTest : public QObject {
    Q_OBJECT

private slots:
    void roundTripThroughTheFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath("settings.ini");
        {
            // This scope destroys the first store before the second one opens the path, so the
            // values compared below come from the file.
            QtSettingsStore store(path);
            tervalo::settings::StoredSettings settings(store);
            QCOMPARE(settings.getString("ResolutionText"), std::string("1"));
            QCOMPARE(settings.getFloat("Alpha"), 1.0f);
            settings.setFloat("Alpha", 0.35f);
            settings.setBool("SaveBag", true);
            settings.setString("mobileSaveName", "MT20240131-154512");
            // Every writer saves: the file is there before the store goes.
            QVERIFY(QFile::exists(path));
        }
        QtSettingsStore again(path);
        tervalo::settings::StoredSettings settings(again);
        QCOMPARE(settings.getFloat("Alpha"), 0.35f);
        // Written as a bool and read as an int: true has to be stored in a form that getInt takes
        // as 1.
        QCOMPARE(settings.getInt("SaveBag"), 1);
        QCOMPARE(settings.getString("mobileSaveName"), std::string("MT20240131-154512"));
        QCOMPARE(settings.getInt("pointLimitNum"), 1);  // absent: the default
        // Floats are written with "." whatever the locale, and no temporary file is left.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("Alpha=0.35"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"settings.ini"});
    }

    void aValueOfTheWrongTypeReadsAsTheDefault() {
        QTemporaryDir dir;
        QtSettingsStore store(dir.filePath("settings.ini"));
        // The text bypasses StoredSettings; "many" is no number, so getInt returns the same 1 as
        // for an absent key.
        store.setString("pointLimitNum", "many");
        tervalo::settings::StoredSettings settings(store);
        QCOMPARE(settings.getInt("pointLimitNum"), 1);
    }
};

QTEST_GUILESS_MAIN(QtSettingsStoreTest)
#include "qt_settings_store_test.moc"
