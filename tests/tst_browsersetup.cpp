#include "support/testsupport.h"
#include "tools/browsersetup/deskcheck.h"
#include "tools/browsersetup/deskkey.h"
#include "tools/browsersetup/desksetup.h"
#include "tools/browsersetup/policies.h"
#include "tools/browsersetup/setupoptions.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace orvane;
using namespace orvane::setup;

namespace {

const QString kGecko = u"orvane-bridge@orvane.invalid"_s;

// A desk set up as orvane-browser-setup leaves it, in a temporary folder: the desk key, the packages,
// both browsers' policies and host manifests, and a user "desk" who opened both browsers (the Firefox
// profile outside the profiles folder, IsRelative=0) with the extension active.
struct Desk
{
    QTemporaryDir dir;
    DeskCheck check;
    QString id;
    QString chromiumProfile, firefoxProfile;

    QString path(const QString& name) const { return dir.filePath(name); }
    bool write(const QString& name, const QByteArray& bytes) const
    {
        return test::writeFile(path(name), bytes);
    }
    bool writeJson(const QString& name, const QJsonObject& object) const
    {
        return write(name, jsonFile(object));
    }
};

std::unique_ptr<Desk> setUpDesk()
{
    auto desk = std::make_unique<Desk>();
    DeskCheck& c = desk->check;
    c.chromium = u"/usr/bin/chromium"_s;
    c.firefox = u"/usr/bin/firefox-esr"_s;
    c.keyPath = desk->path(u"key/extension-key.pem"_s);
    c.geckoId = kGecko;
    c.version = u"1.1"_s;
    c.chromiumPolicyDir = desk->path(u"cp"_s);
    c.chromiumHostsDir = desk->path(u"ch"_s);
    c.firefoxPolicyDir = desk->path(u"fp"_s);
    c.firefoxHostsDir = desk->path(u"fh"_s);
    c.users = {{u"desk"_s, desk->path(u"home"_s)}};
    QDir().mkpath(desk->path(u"key"_s));
    if (!createDeskKey(c.keyPath))
        return nullptr;
    desk->id = chromiumIdOf(readPublicKey(c.keyPath).der);
    const QString host = test::builtProgram(u"orvane-browser-host"_s);
    const QString crx = desk->path(u"out/orvane-bridge-1.1.crx"_s);
    const QString xpi = desk->path(u"out/orvane-bridge-1.1.xpi"_s);
    const QStringList sites{u"clinic.example"_s};
    desk->write(u"out/orvane-bridge-1.1.crx"_s, "crx");
    desk->write(u"out/orvane-bridge-1.1.xpi"_s, "xpi");
    desk->write(u"out/updates.xml"_s, updatesXml(desk->id, crx, u"1.1"_s));
    desk->writeJson(u"cp/orvane.json"_s,
                    chromiumPolicy(desk->id, desk->path(u"out/updates.xml"_s), sites, u"uketsuke"_s));
    desk->writeJson(u"fp/policies.json"_s, firefoxPoliciesWith({}, kGecko, xpi, sites, {}));
    desk->writeJson(u"ch/orvane.bridge.json"_s, hostManifest(Browser::Chromium, host, desk->id));
    desk->writeJson(u"fh/orvane.bridge.json"_s, hostManifest(Browser::Firefox, host, kGecko));

    desk->chromiumProfile = desk->path(u"home/.config/chromium/Default"_s);
    const QJsonObject settings{{u"path"_s, QString(desk->id + u"/1.1_0"_s)}, {u"state"_s, 1}};
    desk->writeJson(u"home/.config/chromium/Default/Secure Preferences"_s,
                    {{u"extensions"_s, QJsonObject{{u"settings"_s, QJsonObject{{desk->id, settings}}}}}});
    desk->write(u"home/.config/chromium/Default/Preferences"_s, "{}");
    desk->write(u"home/.config/chromium/Default/Extensions/"_s + desk->id + u"/1.1_0/manifest.json"_s, "{}");
    desk->firefoxProfile = desk->path(u"elsewhere/desk.default-esr"_s);
    desk->write(u"home/.mozilla/firefox/profiles.ini"_s, "[Profile0]\nName=default-esr\nIsRelative=0\nPath=" +
                                                             desk->firefoxProfile.toUtf8() + "\nDefault=1\n");
    desk->write(u"elsewhere/desk.default-esr/prefs.js"_s, "");
    desk->write(u"elsewhere/desk.default-esr/extensions.json"_s,
                R"({"addons": [{"id": "orvane-bridge@orvane.invalid", "active": true, "version": "1.1"}]})");
    return desk;
}

} // namespace

// orvane-browser-setup: the sites it takes, what --check finds on a desk (each fault it must name, and
// its summary whatever it meets), and what a set-up and a removal write and leave.
class TestBrowserSetup : public QObject
{
    Q_OBJECT

private slots:
    void takesSites_data();
    void takesSites();
    void checksTheDesk_data();
    void checksTheDesk();
    void leavesTheChromiumChecksToRoot();
    void setsUpAndRemovesOnlyItsOwn();
    void escapesTheUpdateManifest();
};

void TestBrowserSetup::takesSites_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("outcome"); // the sites, or the error
    QTest::newRow("hosts in lower case, without port or leading *., each once, sorted")
        << QStringList{u"--site"_s, u"*.Clinic.Example:8443"_s, u"--site"_s, u"127.0.0.1"_s,
                       u"--site"_s, u"clinic.example"_s}
        << u"127.0.0.1 clinic.example"_s;
    QTest::newRow("a dot alone") << QStringList{u"--site"_s, u"."_s} << u"'.' is not a host name"_s;
    QTest::newRow("an option where the host belongs")
        << QStringList{u"--site"_s, u"--no-crx"_s} << u"--site needs a host name"_s;
    QTest::newRow("a double dash") << QStringList{u"--site"_s, u"--"_s} << u"--site needs a host name"_s;
    QTest::newRow("an empty label") << QStringList{u"--site"_s, u"a..b"_s} << u"'a..b' is not a host name"_s;
    QTest::newRow("a path") << QStringList{u"--site"_s, u"a.b/x"_s} << u"'a.b/x' is not a host name"_s;
    QTest::newRow("port 0") << QStringList{u"--site"_s, u"a.b:0"_s} << u"'a.b:0' is not a host name"_s;
    QTest::newRow("no site") << QStringList{u"--no-crx"_s}
                             << u"name the web system's sites with --site HOST"_s;
    QTest::newRow("an unknown option") << QStringList{u"--sites"_s, u"a.b"_s} << u"unknown option --sites"_s;
    QTest::newRow("a cookie name with a blank")
        << QStringList{u"--site"_s, u"a.b"_s, u"--cookie"_s, u"my cookie"_s}
        << u"--cookie needs the name of the web system's command cookie"_s;
    QTest::newRow("a folder option without its folder")
        << QStringList{u"--site"_s, u"a.b"_s, u"--out"_s} << u"--out needs a value"_s;
}

void TestBrowserSetup::takesSites()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, outcome);
    const Result<SetupOptions> options = parseSetupOptions(arguments, u"/usr/bin"_s);
    QCOMPARE(options ? options->sites.join(u' ') : options.error(), outcome);
}

void TestBrowserSetup::checksTheDesk_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("said");
    QTest::addColumn<int>("failures");
    QTest::newRow("all in place")
        << QString() << u"in place: desk, profile DESK/elsewhere/desk.default-esr (extension 1.1, active)"_s
        << 0;
    QTest::newRow("a corrupt desk key")
        << u"corrupt key"_s
        << u"NOT IN PLACE: the desk key DESK/key/extension-key.pem cannot be read (not a private key"_s << 1;
    QTest::newRow("no desk key") << u"no key"_s
                                 << u"NOT IN PLACE: the desk key DESK/key/extension-key.pem is missing"_s
                                 << 1;
    QTest::newRow("a Chromium policy that is not JSON")
        << u"chromium policy not JSON"_s << u"NOT IN PLACE: policy DESK/cp/orvane.json: not valid JSON"_s
        << 1;
    QTest::newRow("a Chromium policy of another key")
        << u"chromium policy of another id"_s << u"does not install the extension ID of the desk key"_s << 1;
    QTest::newRow("a missing CRX")
        << u"no crx"_s
        << u"NOT IN PLACE: policy DESK/cp/orvane.json: its update manifest or package is missing (DESK/out/updates.xml)"_s
        << 1;
    QTest::newRow("a Chromium policy without sites")
        << u"chromium no sites"_s << u"NOT IN PLACE: policy DESK/cp/orvane.json: names no site"_s << 1;
    QTest::newRow("Firefox policies that are not JSON")
        << u"firefox policy not JSON"_s << u"NOT IN PLACE: policy DESK/fp/policies.json: not valid JSON"_s
        << 1;
    QTest::newRow("a missing XPI")
        << u"no xpi"_s
        << u"NOT IN PLACE: policy DESK/fp/policies.json: its package DESK/out/orvane-bridge-1.1.xpi is missing"_s
        << 1;
    QTest::newRow("Firefox policies without sites")
        << u"firefox no sites"_s << u"NOT IN PLACE: policy DESK/fp/policies.json: names no site"_s << 1;
    QTest::newRow("a missing host manifest")
        << u"no host manifest"_s << u"NOT IN PLACE: host manifest DESK/fh/orvane.bridge.json: missing"_s << 1;
    QTest::newRow("a host that does not run")
        << u"host does not run"_s
        << u"NOT IN PLACE: host manifest DESK/ch/orvane.bridge.json: the host /bin/false does not run"_s << 1;
    QTest::newRow("a host manifest for another extension")
        << u"host for another extension"_s
        << u"NOT IN PLACE: host manifest DESK/fh/orvane.bridge.json: not for the extension orvane-bridge@orvane.invalid"_s
        << 1;
    QTest::newRow("disabled in Chromium")
        << u"chromium disabled"_s
        << u"NOT IN PLACE: desk, profile DESK/home/.config/chromium/Default: the extension is disabled"_s
        << 1;
    QTest::newRow("not installed in Firefox")
        << u"firefox not installed"_s
        << u"NOT IN PLACE: desk, profile DESK/elsewhere/desk.default-esr: the extension is not installed"_s
        << 1;
    QTest::newRow("disabled in Firefox")
        << u"firefox disabled"_s
        << u"NOT IN PLACE: desk, profile DESK/elsewhere/desk.default-esr: the extension is disabled"_s << 1;
    QTest::newRow("an older extension is said, not a fault")
        << u"chromium older"_s
        << u"(extension 1.0, active; the package has 1.1, which the browser installs by itself once the set-up has run)"_s
        << 0;
    QTest::newRow("a user who never opened a browser")
        << u"no profiles"_s << u"not opened yet: desk (DESK/home)"_s << 0;
    QTest::newRow("every fault at once still ends with the summary")
        << u"everything"_s
        << u"NOT IN PLACE: desk, profile DESK/elsewhere/desk.default-esr: the extension is not installed"_s
        << 4;
}

void TestBrowserSetup::checksTheDesk()
{
    QFETCH(QString, fault);
    QFETCH(QString, said);
    QFETCH(int, failures);
    const std::unique_ptr<Desk> desk = setUpDesk();
    QVERIFY(desk);
    const auto is = [&](const char* name) { return fault == QLatin1String(name) || fault == u"everything"; };
    const QString chromiumPrefs = u"home/.config/chromium/Default/Secure Preferences"_s;
    const auto chromiumSettings = [&](const QJsonObject& settings) {
        return desk->writeJson(
            chromiumPrefs,
            {{u"extensions"_s, QJsonObject{{u"settings"_s, QJsonObject{{desk->id, settings}}}}}});
    };
    if (is("corrupt key"))
        QVERIFY(desk->write(u"key/extension-key.pem"_s, "-----BEGIN PRIVATE KEY-----\nnot a key\n"));
    if (fault == u"no key")
        QVERIFY(QFile::remove(desk->check.keyPath));
    if (fault == u"chromium policy not JSON")
        QVERIFY(desk->write(u"cp/orvane.json"_s, "{\"ExtensionInstallForcelist\": "));
    if (fault == u"chromium policy of another id")
        QVERIFY(desk->writeJson(
            u"cp/orvane.json"_s,
            chromiumPolicy(QString(32, u'a'), desk->path(u"out/updates.xml"_s), {u"a.b"_s}, {})));
    if (fault == u"no crx")
        QVERIFY(QFile::remove(desk->path(u"out/orvane-bridge-1.1.crx"_s)));
    if (fault == u"chromium no sites")
        QVERIFY(desk->writeJson(u"cp/orvane.json"_s,
                                chromiumPolicy(desk->id, desk->path(u"out/updates.xml"_s), {}, {})));
    if (is("firefox policy not JSON"))
        QVERIFY(desk->write(u"fp/policies.json"_s, "{\"policies\": "));
    if (fault == u"no xpi")
        QVERIFY(QFile::remove(desk->path(u"out/orvane-bridge-1.1.xpi"_s)));
    if (fault == u"firefox no sites")
        QVERIFY(desk->writeJson(
            u"fp/policies.json"_s,
            firefoxPoliciesWith({}, kGecko, desk->path(u"out/orvane-bridge-1.1.xpi"_s), {}, {})));
    if (fault == u"no host manifest")
        QVERIFY(QFile::remove(desk->path(u"fh/orvane.bridge.json"_s)));
    if (fault == u"host does not run")
        QVERIFY(desk->writeJson(u"ch/orvane.bridge.json"_s,
                                hostManifest(Browser::Chromium, u"/bin/false"_s, desk->id)));
    if (is("host for another extension"))
        QVERIFY(desk->writeJson(
            u"fh/orvane.bridge.json"_s,
            hostManifest(Browser::Firefox, test::builtProgram(u"orvane-browser-host"_s), u"other@x"_s)));
    if (fault == u"chromium disabled")
        QVERIFY(chromiumSettings(
            {{u"path"_s, QString(desk->id + u"/1.1_0"_s)}, {u"disable_reasons"_s, QJsonArray{1}}}));
    if (fault == u"chromium older")
        QVERIFY(chromiumSettings({{u"path"_s, QString(u"/x/"_s + desk->id + u"/1.0_0"_s)}, {u"state"_s, 1}}));
    if (is("firefox not installed"))
        QVERIFY(desk->write(u"elsewhere/desk.default-esr/extensions.json"_s,
                            R"({"addons": [{"id": "other@x", "active": true}]})"));
    if (fault == u"firefox disabled")
        QVERIFY(desk->write(
            u"elsewhere/desk.default-esr/extensions.json"_s,
            R"({"addons": [{"id": "orvane-bridge@orvane.invalid", "active": false, "version": "1.1"}]})"));
    if (fault == u"no profiles")
        QVERIFY(QDir(desk->path(u"home"_s)).removeRecursively());

    const CheckReport report = checkDesk(desk->check);
    const QString text = report.lines.join(u'\n');
    QVERIFY2(text.contains(QString(said).replace(u"ID"_s, desk->id).replace(u"DESK"_s, desk->dir.path())),
             qPrintable(text));
    QVERIFY2(report.failures == failures, qPrintable(text));
    QCOMPARE(report.lines.count(u"NOT IN PLACE"_s), 0);
    QCOMPARE(text.count(u"NOT IN PLACE"_s), failures);
    QCOMPARE(report.exitStatus(), failures == 0 ? 0 : 1);
    QCOMPARE(report.lines.first(), u"Chromium (/usr/bin/chromium)"_s);
    QVERIFY(report.lines.contains(u"Firefox (/usr/bin/firefox-esr)"_s));
    QCOMPARE(report.lines.last(), failures == 0
                                      ? u"All in place."_s
                                      : u"Not in place: %1; run orvane-browser-setup again, or open the "
                                        "browser once, and check again."_s.arg(failures));
}

void TestBrowserSetup::leavesTheChromiumChecksToRoot()
{
    // A desk user cannot read the desk key (0600, root's): the program says that Chromium needs root and
    // checks Firefox; it reports no fault that is not there.
    const std::unique_ptr<Desk> desk = setUpDesk();
    QVERIFY(desk);
    QStringList command{test::builtProgram(u"orvane-browser-setup"_s),
                        u"--check"_s,
                        u"--key-dir"_s,
                        desk->path(u"key"_s),
                        u"--extension"_s,
                        qEnvironmentVariable("ORVANE_SOURCE_DIR") + u"/extension"_s,
                        u"--chromium-policy-dir"_s,
                        desk->path(u"cp"_s),
                        u"--chromium-hosts-dir"_s,
                        desk->path(u"ch"_s),
                        u"--firefox-policy-dir"_s,
                        desk->path(u"fp"_s),
                        u"--firefox-hosts-dir"_s,
                        desk->path(u"fh"_s)};
    if (::geteuid() == 0) {
        if (QStandardPaths::findExecutable(u"setpriv"_s).isEmpty())
            QSKIP("setpriv (util-linux) is needed to run the check as a desk user");
        QFile::setPermissions(desk->dir.path(), QFile::permissions(desk->dir.path()) | QFileDevice::ExeOther |
                                                    QFileDevice::ReadOther);
        command =
            QStringList{u"setpriv"_s, u"--reuid=65534"_s, u"--regid=65534"_s, u"--clear-groups"_s, u"--"_s} +
            command;
    } else {
        QVERIFY(QFile::setPermissions(desk->check.keyPath, {}));
    }
    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(command.takeFirst(), command);
    QVERIFY(check.waitForFinished(30000));
    const QString output = QString::fromLocal8Bit(check.readAll());
    QVERIFY2(
        output.contains(u"not checked: the policy, the host manifest and the profiles need the desk key "_s +
                        desk->check.keyPath + u", which root alone can read"_s),
        qPrintable(output));
    QVERIFY2(!output.contains(u"NOT IN PLACE"_s), qPrintable(output));
    QVERIFY2(output.contains(u"in place: host manifest "_s + desk->path(u"fh/orvane.bridge.json"_s)),
             qPrintable(output));
    QVERIFY2(output.endsWith(
                 u"Nothing out of place, but not everything was checked: run it as root for the rest.\n"_s),
             qPrintable(output));
    QCOMPARE(check.exitCode(), 0);
}

void TestBrowserSetup::setsUpAndRemovesOnlyItsOwn()
{
    // The desk's own Firefox policies (empty ones too) and the file's mode stay through a set-up and a
    // removal; a newer extension's package is in place before the policy names it and the old one goes
    // after; a file in the output folder that the set-up did not make stays.
    QTemporaryDir dir;
    const QString out = QDir(dir.path()).canonicalPath();
    const QString extension = out + u"/extension"_s;
    QVERIFY(QDir().mkpath(extension));
    for (const QString& file :
         {u"manifest.json"_s, u"background.js"_s, u"result.js"_s, u"managed-schema.json"_s})
        QVERIFY(QFile::copy(qEnvironmentVariable("ORVANE_SOURCE_DIR") + u"/extension/"_s + file,
                            extension + u'/' + file));
    const QByteArray desks = R"({"policies": {"Homepage": {}, "3rdparty": {"Extensions": {"x@y": {}}}}})";
    QVERIFY(test::writeFile(out + u"/fp/policies.json"_s, desks));
    QVERIFY(QFile::setPermissions(out + u"/fp/policies.json"_s,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    QVERIFY(test::writeFile(out + u"/browser/notes.txt"_s, "the desk's own"));
    const QStringList arguments{u"--site"_s,
                                u"clinic.example"_s,
                                u"--no-crx"_s,
                                u"--extension"_s,
                                extension,
                                u"--host"_s,
                                test::builtProgram(u"orvane-browser-host"_s),
                                u"--key-dir"_s,
                                out + u"/key"_s,
                                u"--out"_s,
                                out + u"/browser"_s,
                                u"--chromium-policy-dir"_s,
                                out + u"/cp"_s,
                                u"--chromium-hosts-dir"_s,
                                out + u"/ch"_s,
                                u"--firefox-policy-dir"_s,
                                out + u"/fp"_s,
                                u"--firefox-hosts-dir"_s,
                                out + u"/fh"_s};
    const Result<SetupOptions> named =
        parseSetupOptions(arguments + QStringList{u"--cookie"_s, u"uketsuke"_s}, u"/usr/bin"_s);
    QVERIFY_RESULT(named);
    SetupRun run = setUpDesk(*named, {});
    QVERIFY2(run.error.isEmpty(), qPrintable(run.error));
    QVERIFY(QFile::exists(out + u"/browser/orvane-bridge-1.1.xpi"_s));
    const auto managed = [&] {
        return QJsonDocument::fromJson(test::readFile(out + u"/fp/policies.json"_s))
            .object()[u"policies"_s][u"3rdparty"_s][u"Extensions"_s][kGecko];
    };
    QCOMPARE(managed()[u"cookie"_s].toString(), u"uketsuke"_s);
    const Result<SetupOptions> options = parseSetupOptions(arguments, u"/usr/bin"_s);
    QVERIFY_RESULT(options);

    QByteArray manifest = test::readFile(extension + u"/manifest.json"_s);
    QVERIFY(test::writeFile(extension + u"/manifest.json"_s, manifest.replace("\"1.1\"", "\"1.2\"")));
    run = setUpDesk(*options, {});
    QVERIFY2(run.error.isEmpty(), qPrintable(run.error));
    QVERIFY(QFile::exists(out + u"/browser/orvane-bridge-1.2.xpi"_s));
    QCOMPARE(managed()[u"cookie"_s].toString(), QString()); // the name goes with a run that gives none
    QVERIFY(!QFile::exists(out + u"/browser/orvane-bridge-1.1.xpi"_s));
    const QJsonObject policies =
        QJsonDocument::fromJson(test::readFile(out + u"/fp/policies.json"_s)).object();
    QCOMPARE(policies.value(u"policies"_s).toObject().value(u"Homepage"_s), QJsonValue(QJsonObject()));
    QCOMPARE(policies.value(u"policies"_s)
                 .toObject()
                 .value(u"ExtensionSettings"_s)
                 .toObject()
                 .value(kGecko)
                 .toObject()
                 .value(u"install_url"_s)
                 .toString(),
             u"file://"_s + out + u"/browser/orvane-bridge-1.2.xpi"_s);
    QCOMPARE(QFile::permissions(out + u"/fp/policies.json"_s) & 0x0777,
             QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ReadGroup);

    run = removeSetUp(*options);
    QCOMPARE(run.exitStatus, 0);
    QCOMPARE(QJsonDocument::fromJson(test::readFile(out + u"/fp/policies.json"_s)),
             QJsonDocument::fromJson(desks));
    QCOMPARE(QDir(out + u"/browser"_s).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{u"notes.txt"_s});
    for (const QString& gone : {u"/fh/orvane.bridge.json"_s, u"/ch/orvane.bridge.json"_s})
        QVERIFY(!QFile::exists(out + gone));
    QVERIFY(QFile::exists(out + u"/key/extension-key.pem"_s)); // the purge's
}

void TestBrowserSetup::escapesTheUpdateManifest()
{
    // A folder name with XML's own characters neither breaks the manifest nor changes the path.
    const QString crx = u"/var/lib/o'r&v<a>\"ne/orvane-bridge-1.0.crx"_s;
    const QByteArray xml = updatesXml(u"abc"_s, crx, u"1.0"_s);
    QCOMPARE(crxOfUpdates(xml), std::optional<QString>(crx));
    QVERIFY(!xml.contains("o'r") && !xml.contains("&v"));
}

QTEST_GUILESS_MAIN(TestBrowserSetup)
#include "tst_browsersetup.moc"
