#include "FtpTarget.h"
#include "ScriptedFtpServer.h"

#include <tavrel/FTPCurl.h>
#include <tavrel/TavrelInitializer.h>

#include <QBuffer>
#include <foundation/FileUtils.h>
#include <foundation/Thread.h>

#include <QtTest>

#include <sys/wait.h>
#include <unistd.h>

static const TavrelInitializer initializer;

using Operation = std::function<bool(FTPCurl&)>;
Q_DECLARE_METATYPE(Operation)

/// Puts a file into the folder of a test and names it.
static QString fileWith(const QByteArray& content)
{
    static const QTemporaryDir folder;
    static int number = 0;
    QFile file(folder.filePath(QString::number(++number)));
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() ? file.fileName() : QString();
}

static Operation exists(const QString& path)
{
    return [path](FTPCurl& ftp) {
        bool found = false;
        return ftp.resourceExists(path, found);
    };
}
static Operation lists(const QString& path)
{
    return [path](FTPCurl& ftp) {
        VirtualFileList files;
        return ftp.list(path, files);
    };
}

class FTPCurlTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void namesPaths_data()
    {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("canonical");
        QTest::addColumn<QString>("relative");
        QTest::newRow("a file") << 1 << "www"
                                << "index.html"
                                << "/./www/index.html"
                                << "www/index.html";
        QTest::newRow("a directory") << 1 << "www"
                                     << "img/"
                                     << "/./www/img/"
                                     << "www/img/";
        QTest::newRow("an absolute path") << 1 << "www"
                                          << "/abs/x"
                                          << "/./abs/x"
                                          << "abs/x";
        QTest::newRow("nothing") << 1 << "www"
                                 << ""
                                 << ""
                                 << "";
        QTest::newRow("nothing, over SFTP") << 8 << "www"
                                            << ""
                                            << "/"
                                            << "";
        QTest::newRow("over SFTP") << 8 << "www"
                                   << "index.html"
                                   << "//./www/index.html"
                                   << "www/index.html";
        QTest::newRow("without a folder") << 4 << ""
                                          << "a/"
                                          << "/./a/"
                                          << "a/";
        QTest::newRow("many slashes") << 2 << "/www//"
                                      << "a///b"
                                      << "/./www/a/b"
                                      << "www/a/b";
        QTest::newRow("many slashes at the end") << 1 << "www"
                                                 << "a//"
                                                 << "/./www/a/"
                                                 << "www/a/";
        QTest::newRow("the root") << 1 << "www"
                                  << "/"
                                  << "/./"
                                  << "";
        QTest::newRow("a canonical path") << 1 << "www"
                                          << "/./www/a"
                                          << "/./www/a"
                                          << "www/a";
        QTest::newRow("the same, over SFTP") << 8 << "www"
                                             << "//./www/a/"
                                             << "//./www/a/"
                                             << "www/a/";
        QTest::newRow("characters of URLs") << 1 << "w%41"
                                            << "a#b?c%20;d"
                                            << "/./w%41/a#b?c%20;d"
                                            << "w%41/a#b?c%20;d";
    }
    void namesPaths()
    {
        QFETCH(int, protocol);
        QFETCH(QString, folder);
        QFETCH(QString, path);
        FTPCurl ftp;
        QVERIFY(ftp.initHost(FtpTarget(protocol, 2121, folder)));
        const QUrl url = ftp.generateUrl(path);
        QTEST(url.path(QUrl::FullyDecoded), "canonical");
        QTEST(ftp.canonicalizedFilePath(path), "canonical");
        QTEST(ftp.canonicalizedRelativeFilePath(path), "relative");
        QCOMPARE(url.scheme(), QString(protocol == 8 ? "sftp" : protocol == 4 ? "ftps" : "ftp"));
        QCOMPARE(url.password(QUrl::FullyDecoded), QString("p@ss: w/rd%1"));
        QVERIFY(url.port() == 2121 && url.userName() == "perf");
    }

    void refusesWithAReason_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QString>("message");
        const auto row = [](const char* message, const Operation& operation) {
            QTest::newRow(message) << operation << QString::fromUtf8(message);
        };
        row("resourceExists: resource is empty", exists(""));
        row("createDirectory: directory =='.'", [](FTPCurl& ftp) { return ftp.createDirectory("."); });
        row("createDirectory: directory =='/'", [](FTPCurl& ftp) { return ftp.createDirectory("/"); });
        row("createDirectory: directory is empty", [](FTPCurl& ftp) { return ftp.createDirectory(""); });
        row("internal_mkdir: directory is empty", [](FTPCurl& ftp) { return ftp.internal_mkdir(""); });
        row("internal_chmod: filePath is empty", [](FTPCurl& ftp) { return ftp.internal_chmod("", -1); });
        row("Resource is empty", [](FTPCurl& ftp) { return ftp.rm("", FTPCurl::NoModeFlags); });
        row("putData: target is empty", [](FTPCurl& ftp) { return ftp.putFile("", "", true); });
        row("getFile: source is empty", [](FTPCurl& ftp) { return ftp.getFile("", ""); });
        row("putFile: source cant be opened /no/such",
            [](FTPCurl& ftp) { return ftp.putFile("/no/such", "a", false); });
        const auto odd = [](const char* name, const Operation& operation) {
            QTest::newRow(name) << operation << QString("%1: the path holds a line break or a NUL").arg(name);
        };
        odd("resourceExists", exists("a\nDELE b"));
        odd("list", lists("a\r\nDELE b"));
        odd("createDirectory", [](FTPCurl& ftp) { return ftp.createDirectoryIfNecessary("a\nb/c"); });
        odd("internal_mkdir", [](FTPCurl& ftp) { return ftp.internal_mkdir("a\rb"); });
        odd("internal_chmod", [](FTPCurl& ftp) { return ftp.internal_chmod("a\nb", 0644); });
        odd("removeResource", [](FTPCurl& ftp) { return ftp.removeResource(QString("a") + QChar(0) + "b"); });
        odd("removeSimpleResource", [](FTPCurl& ftp) { return ftp.removeSimpleResource("a\nb", false); });
        odd("putData", [](FTPCurl& ftp) { return ftp.putData("x", "a\nb", true); });
        odd("putFile", [](FTPCurl& ftp) { return ftp.putFile(fileWith("x"), "a\nb", true); });
        odd("putDataFromIoDevice", [](FTPCurl& ftp) { return ftp.putDataFromIoDevice(nullptr, "", "a\nb"); });
        odd("getFile", [](FTPCurl& ftp) { return ftp.getFile("a\nb", fileWith("")); });
    }
    void refusesWithAReason()
    {
        QFETCH(Operation, operation);
        ScriptedFtpServer server;
        FTPCurl ftp;
        ftp.initHost(FtpTarget(1, server.port()));
        QVERIFY(!operation(ftp));
        QCOMPARE(ftp.error(), ErrorableCode::of(FTPCurl::FUNC_PARAM_ERROR));
        QVERIFY(ftp.error().location().startsWith("FTPCurl:"));
        QTEST(ftp.errorMessage(), "message");
        QVERIFY(server.commands().isEmpty());
    }

    void needsASession()
    {
        FTPCurl ftp;
        QByteArray data = "x";
        QVERIFY(!ftp.getData("a", data) && data.isEmpty());
        QCOMPARE(ftp.error(), ErrorableCode::of(FTPCurl::NOT_INITIALIZED));
        QCOMPARE(ftp.error().name(), QString("Error::NOT_INITIALIZED"));
        VFSCurlData request { VFSCurlData::Plain, &ftp, nullptr, QTime::currentTime(), ftp.generateUrl("a") };
        QCOMPARE(performCurlRequest(request), -1);
        QVERIFY(!ftp.removeSimpleResource("a", false));
        QCOMPARE(ftp.errorMessage(), QString("Can't removeResource a  CURL error : Unknown error (-1)"));
        ftp.close(); // does nothing
        QVERIFY(ftp.hasError());
        for (const int type : { -1, 7 }) {
            ftp.initHost(FtpTarget(1, 1));
            request.type = type;
            QCOMPARE(performCurlRequest(request), -1);
        }
        Thread interrupted;
        interrupted.requestInterruption();
        interrupted.addThreadableChild(&ftp);
        QVERIFY(!ftp.initHost(FtpTarget(1, 1)) && !ftp.isValid());
        QVERIFY(ftp.curlhandle());
    }

    void callbacksTakeNothing()
    {
        char byte = 0;
        QCOMPARE(FTPCurl::header(&byte, 2, 3, nullptr), size_t(6));
        QCOMPARE(FTPCurl::fread(&byte, 2, 3, nullptr), size_t(6));
        QCOMPARE(FTPCurl::fwrite(&byte, 2, 3, nullptr), size_t(6));
        QCOMPARE(FTPCurl::progress(nullptr, 0, 0, 1, 1), 0);
    }

    void endsTheProcessForAnUnknownProtocol_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::newRow("bool FTPCurl::list(const QString &, VirtualFileList &)") << lists("a");
        QTest::newRow("bool FTPCurl::internal_mkdir(const QString &)")
            << Operation([](FTPCurl& ftp) { return ftp.internal_mkdir("a"); });
        QTest::newRow("bool FTPCurl::internal_chmod(const QString &, int)")
            << Operation([](FTPCurl& ftp) { return ftp.internal_chmod("a", 1); });
        QTest::newRow("bool FTPCurl::removeSimpleResource(const QString &, bool)")
            << Operation([](FTPCurl& ftp) { return ftp.removeSimpleResource("a", true); });
    }
    void endsTheProcessForAnUnknownProtocol()
    {
        QFETCH(Operation, operation);
        QFile messages(fileWith(""));
        messages.open(QIODevice::ReadWrite);
        const pid_t child = fork();
        if (child == 0) {
            dup2(messages.handle(), STDERR_FILENO);
            qInstallMessageHandler(nullptr);
            FTPCurl ftp;
            ftp.initHost(FtpTarget(3, 1));
            operation(ftp);
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        messages.seek(0);
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT);
        QCOMPARE(messages.readAll().trimmed(), QByteArray(QTest::currentDataTag()) + ": Unknown protocol");
    }

    void converses_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QByteArrayList>("refused");
        QTest::addColumn<QString>("commands");
        QTest::addColumn<QString>("outcome"); // a message, or "ok"
        const auto row = [](const char* name, const Operation& operation, const QByteArrayList& refused,
                             const QString& commands, const QString& outcome = "ok") {
            QTest::newRow(name) << operation << refused << commands << outcome;
        };
        row("a listing", lists("img"), {}, "CWD www/img|PASV|TYPE A|LIST -a");
        row("a refused listing", lists("img"), { "LIST" }, "CWD www/img|PASV|TYPE A|LIST -a",
            "Can't list /./www/img/  CURL error : FTP: couldn't retrieve (RETR failed) the specified file (19)");
        const Operation create = [](FTPCurl& ftp) { return ftp.createDirectory("a/b"); };
        row("a chain of directories", create, { "CWD www/a/b", "CWD www/a" },
            "CWD www/a/b|CWD /|CWD www/a|CWD /|CWD www|CWD /|MKD www/a|MKD www/a/b");
        row("a directory that exists", create, {}, "CWD www/a/b");
        row("a refused directory", create, { "CWD www/a/b", "MKD" }, "CWD www/a/b|CWD /|CWD www/a|CWD /|MKD www/a/b",
            "Can't createDirectory /./www/a/b  CURL error : Quote command returned error (21)");
        row(
            "a mode", [](FTPCurl& ftp) { return ftp.internal_chmod("a b/", 644); }, {}, "CHMOD 1204 www/a b");
        row(
            "a mode, tried twice", [](FTPCurl& ftp) { return ftp.internal_chmod("/a", 0755); }, { "CHMOD" },
            "CHMOD 0755 a|SITE CHMOD 0755 a");
        row(
            "no mode", [](FTPCurl& ftp) { return ftp.internal_chmod("a", -1); }, {}, "");
        row(
            "a file", [](FTPCurl& ftp) { return ftp.removeResource("a.txt"); }, { "CWD www/a.txt" },
            "CWD www/a.txt|CWD /|DELE www/a.txt");
        const QString tree = "CWD www/tree|PASV|TYPE A|LIST -a|CWD /|DELE www/tree/one|CWD /|CWD www/tree/sub|PASV|"
                             "LIST -a|CWD /|DELE www/tree/sub/one|RMD www/tree/sub|RMD www/tree";
        const Operation removesTree = [](FTPCurl& ftp) { return ftp.rm("tree/", FTPCurl::NoModeFlags); };
        row("a tree", removesTree, {}, tree);
        row("a tree with a file that stays", removesTree, { "DELE www/tree/one", "RMD www/tree" }, tree,
            "Can't removeResource /./www/tree  CURL error : Quote command returned error (21)");
        row(
            "an upload", [](FTPCurl& ftp) { return ftp.putData("x", "a/b.txt", true); }, {},
            "CWD www/a|PASV|TYPE I|STOR b.txt");
        const QString source = fileWith("x");
        row(
            "a refused upload", [source](FTPCurl& ftp) { return ftp.putFile(source, "b", false); }, { "STOR" },
            "CWD www|PASV|TYPE I|STOR b",
            "Can't putFile " + source + " to /./www/b  CURL error : Upload failed (at start/before it took off) (25)");
        row(
            "an upload into a directory that cannot be made",
            [](FTPCurl& ftp) { return ftp.putData("x", "a/b", true); }, { "CWD www/a", "MKD" },
            "CWD www/a|CWD /|CWD www|CWD /|MKD www/a",
            "Can't createDirectory /./www/a  CURL error : Quote command returned error (21)");
        row(
            "a download", [](FTPCurl& ftp) { return ftp.getFile("a/b;type=a", fileWith("")); }, {},
            "CWD www/a|PASV|TYPE I|SIZE b;type=a|RETR b;type=a");
    }
    void converses()
    {
        QFETCH(Operation, operation);
        QFETCH(QByteArrayList, refused);
        FtpPlay play;
        for (const QByteArray& command : refused) {
            play.replies.insert(command, "550 no");
        }
        play.listing = [](const QByteArray& directory) -> QByteArray {
            const QByteArray file = "-rw-r--r-- 1 a b 1 Jan 1 2020 one\r\n";
            return directory == "www/tree" ? file + "drwxr-xr-x 1 a b 1 Jan 1 2020 sub\r\n" : file;
        };
        ScriptedFtpServer server(play);
        FTPCurl ftp;
        ftp.initHost(FtpTarget(1, server.port(), "www"));
        const bool success = operation(ftp);
        QTEST(QString::fromUtf8(server.commands().join('|')), "commands");
        QTEST(success ? "ok" : ftp.errorMessage(), "outcome");
        QCOMPARE(success, !ftp.hasError());
    }

    void listsWhatTheServerShows()
    {
        FtpPlay play;
        play.listing = [](const QByteArray&) {
            return QByteArray("total 9\r\n"
                              "drwxr-xr-x 1 a b 1 Jan 1 2020 .\r\n"
                              "drwxr-xr-x 1 a b 1 Jan 1 2020 ..\r\n"
                              "drwxr-xr-x 1 a b 1 Jan 1 2020 img\r\n"
                              "-rw-r--r-- 1 a b 1 Jan 1 2020 \303\251t\303\251 \342\202\254.txt\r\n"
                              "lrwxrwxrwx 1 a b 1 Jan 1 2020 link -> a.txt\r\n"
                              "lrwxrwxrwx 1 a b 1 Jan 1 2020 gone -> nowhere\r\n"
                              "+/,\t\r\n"
                              "01-02-20  03:04AM  12 dos \n"
                              "+r,\tx")
                + '\0' + "y";
        };
        play.replies = { { "SIZE gone", "550 no" }, { "MDTM gone", "550 no" } };
        ScriptedFtpServer server(play);
        FTPCurl ftp;
        ftp.initHost(FtpTarget(1, server.port(), "www"));
        VirtualFileList files { VirtualFile() };
        QVERIFY(ftp.listRemote("site", files));
        QStringList found;
        for (const VirtualFile& file : files) {
            found << (file.isDir() ? "dir " : "file ") + file.name();
        }
        QCOMPARE(found.join('|'),
            QString("file |dir /./www/site/img/|file /./www/site/\u00e9t\u00e9 ?.txt|file /./www/site/link|dir "
                    "/./www/site/gone|"
                    "file /./www/site/dos|file /./www/site/x")
                + QChar(0) + "y");
        QVERIFY(ftp.existingResourceCacheValue("site/link") == 1 && ftp.existingResourceCacheValue("site/gone/") == 0);
    }

    void listsNothingOfWhatItDoesNotUnderstand_data()
    {
        QTest::addColumn<QByteArray>("listing");
        QTest::newRow("nothing") << QByteArray();
        QTest::newRow("a page") << QByteArray("<html>\n<a href=\"index.html\">index.html</a>\n</html>\n");
        QTest::newRow("facts") << QByteArray("type=file;size=1; index.html\r\n");
        QTest::newRow("a line without an end") << QByteArray(1 << 20, '-');
        QTest::newRow("NULs") << QByteArray(1000, '\0');
        QTest::newRow("empty lines") << QByteArray(1000000, '\n');
        QTest::newRow("no more than itself") << QByteArray("drwxr-xr-x 1 a b 1 Jan 1 2020 .\n+/,\t\n");
    }
    void listsNothingOfWhatItDoesNotUnderstand()
    {
        QFETCH(QByteArray, listing);
        FtpPlay play;
        play.listing = [listing](const QByteArray&) { return listing; };
        ScriptedFtpServer server(play);
        FTPCurl ftp;
        ftp.initHost(FtpTarget(1, server.port()));
        VirtualFileList files;
        QVERIFY(ftp.listRecursively("a", files) && files.isEmpty() && !ftp.hasError());
    }

    void losesCommandsInAnHttpProxy()
    {
        const QByteArray page = "HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\n<html>";
        ScriptedServer proxy(ScriptedServer::replying(page));
        FTPCurl ftp;
        ftp.initHost(FtpTarget(1, 21).at("ftp.example"));
        curl_easy_setopt(ftp.curlhandle(), CURLOPT_PROXY, proxy.url().toUtf8().constData());
        VirtualFileList files;
        QVERIFY(ftp.list("a", files) && files.isEmpty());
        QVERIFY(ftp.internal_mkdir("b")); // or so it seems
        const QByteArray requests = proxy.requests().join();
        QVERIFY(requests.startsWith("LIST -a ftp://perf:p%40ss%3a%20w%2frd%251@ftp.example/a/ HTTP/1.1"));
        QVERIFY(!requests.contains("MKD"));
    }

    void walksATreeWithoutAnEnd()
    {
        FtpPlay play;
        play.listing = [](const QByteArray&) { return "drwxr-xr-x 1 a b 1 Jan 1 2020 d\r\n"; };
        Thread thread;
        std::atomic<int> depth { 0 };
        play.onCommand = [&](const QByteArray& command) {
            if (command.startsWith("LIST") && ++depth % 400 == 0) {
                thread.requestInterruption();
            }
        };
        ScriptedFtpServer server(play);
        FTPCurl ftp;
        ftp.initHost(FtpTarget(1, server.port()));
        thread.addThreadableChild(&ftp);
        VirtualFileList files;
        QVERIFY(!ftp.listRecursively("d", files) && files.isEmpty());
        QVERIFY(depth == 400 && ftp.hasError());
        QVERIFY(!ftp.removeResource("d") && depth == 400); // the wish still stands
    }

    void keepsWhatItHasListed()
    {
        FtpPlay play;
        play.listing = [](const QByteArray&) {
            return QByteArray("-rw-r--r-- 1 a b 1 Jan 1 2020 one\r\n").repeated(3)
                + "lrwxrwxrwx 1 a b 1 Jan 1 2020 link -> one\r\n";
        };
        Thread thread;
        FTPCurl ftp;
        connect(&ftp, &FTPCurl::infoServer, this, [&thread](const QString& line) {
            if (line.startsWith("213")) { // the link is being resolved
                thread.requestInterruption();
            }
        });
        ScriptedFtpServer server(play);
        ftp.initHost(FtpTarget(1, server.port()));
        thread.addThreadableChild(&ftp);
        VirtualFileList files;
        QVERIFY(!ftp.list("", files));
        QCOMPARE(files.size(), 3);
        QCOMPARE(ftp.error(), ErrorableCode::of(CURLE_ABORTED_BY_CALLBACK));
        QCOMPARE(ftp.existingResourceCacheValue("link"), -1);
    }

    void remembersWhatExists()
    {
        FtpPlay play;
        play.replies = { { "SIZE", "550 no" }, { "MDTM", "550 no" }, { "STOR refused", "550 no" } };
        ScriptedFtpServer server(play);
        FTPCurl ftp;
        ftp.initHost(FtpTarget(1, server.port()));
        bool exists = true;
        QVERIFY(ftp.resourceExists("a", exists) && !exists);
        const int asked = server.commands().size();
        QVERIFY(ftp.resourceExists("/./a/", exists) && !exists);
        QCOMPARE(server.commands().size(), asked);
        QVERIFY(ftp.putData("x", "a", false));
        QVERIFY(ftp.resourceExists("a", exists) && exists);
        QVERIFY(!ftp.putData("x", "refused", false));
        QCOMPARE(ftp.existingResourceCacheValue("refused"), -1);
        ftp.initHost(FtpTarget(1, server.port()));
        QCOMPARE(ftp.existingResourceCacheValue("a"), 1);
        QVERIFY(ftp.removeSimpleResource("a", false));
        QCOMPARE(ftp.existingResourceCacheValue("a"), 0);
        play.replies = { { "SIZE", "500 what" }, { "MDTM", "500 what" } };
        ScriptedFtpServer ignorant(play);
        ftp.initHost(FtpTarget(1, ignorant.port()));
        QVERIFY(ftp.resourceExists("anything", exists) && exists); // the server cannot tell
    }

    void signalsUploadsAndNothingElse()
    {
        FtpPlay play;
        play.content = QByteArray(3 << 20, 'x');
        ScriptedFtpServer server(play);
        FTPCurl ftp;
        ftp.initHost(FtpTarget(1, server.port()));
        const QSignalSpy signalled(&ftp, &FTPCurl::progressUpload);
        const QSignalSpy lines(&ftp, &FTPCurl::infoServer);
        QByteArray data;
        QVERIFY(ftp.putData("", "empty", false) && ftp.getData("a", data));
        QVERIFY(data == play.content && server.uploaded().isEmpty());
        QVERIFY(signalled.isEmpty() && lines.first().first() == "220 scripted");
        QBuffer source(&play.content);
        VFSCurlData request { VFSCurlData::Upload, &ftp, &source, QTime::currentTime(), ftp.generateUrl("a") };
        request.lastProgress = QTime::currentTime().addMSecs(-71);
        QCOMPARE(FTPCurl::progress(&request, 0, 0, 9, 4), 0);
        QCOMPARE(FTPCurl::progress(&request, 0, 0, 9, 8), 0); // too soon
        QCOMPARE(signalled.size(), 1);
        QVERIFY(signalled.first().at(1) == 4 && signalled.first().at(2) == 9);
    }

    void uploadsOnlyWhatItCanRead()
    {
        ScriptedFtpServer server;
        FTPCurl ftp;
        ftp.initHost(FtpTarget(1, server.port()));
        QFile missing("/no/such");
        QVERIFY(!ftp.putDataFromIoDevice(&missing, "missing", "a"));
        QCOMPARE(ftp.error(), ErrorableCode::of(CURLE_ABORTED_BY_CALLBACK));
        QVERIFY(!ftp.putDataFromIoDevice(nullptr, "none", "a"));
        QFile sink(fileWith(""));
        sink.open(QIODevice::WriteOnly);
        QVERIFY(!ftp.putDataFromIoDevice(&sink, "a sink", "a") && !sink.isOpen());
        QCOMPARE(ftp.error(), ErrorableCode::of(CURLE_READ_ERROR));
    }

    void writesOnlyWhatArrives()
    {
        FtpPlay play;
        ScriptedFtpServer empty(play);
        play.content = "content";
        ScriptedFtpServer full(play);
        const QString target = fileWith("as it was");
        FTPCurl ftp;
        ftp.initHost(FtpTarget(1, empty.port()));
        QVERIFY(ftp.getFile("a", target));
        QCOMPARE(FileUtils::readFileContent(target), QByteArray("as it was"));
        ftp.initHost(FtpTarget(1, full.port()));
        QVERIFY(ftp.getFile("a", target));
        QCOMPARE(FileUtils::readFileContent(target), QByteArray("content"));
        QVERIFY(!ftp.getFile("a", "/dev/full") && !ftp.getFile("a", "/no/such/file"));
        QCOMPARE(ftp.error(), ErrorableCode::of(CURLE_WRITE_ERROR));
    }

    void countsATimeOutAsSent_data()
    {
        QTest::addColumn<QByteArray>("at");
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("no answer") << QByteArray("STOR") << FtpPlay::SILENCE;
        QTest::newRow("too many users") << QByteArray("greeting") << QByteArray("421 too many users");
    }
    void countsATimeOutAsSent()
    {
        QFETCH(QByteArray, at);
        QFETCH(QByteArray, reply);
        FtpPlay play;
        play.replies = { { at, reply } };
        ScriptedFtpServer server(play);
        FTPCurl ftp;
        ftp.initHost(FtpTarget(1, server.port()));
        curl_easy_setopt(ftp.curlhandle(), CURLOPT_TIMEOUT_MS, 200L);
        QVERIFY(ftp.putFile(fileWith("x"), "a", false) && !ftp.hasError());
        QCOMPARE(ftp.existingResourceCacheValue("a"), 1);
        QVERIFY(!ftp.putData("x", "b", false)); // that one does not
        QCOMPARE(ftp.error(), ErrorableCode::of(CURLE_OPERATION_TIMEDOUT));
    }

    void knowsOneProvider()
    {
        FtpPlay play;
        play.replies = { { "after STOR", FtpPlay::DROP } };
        ScriptedFtpServer server(play);
        FTPCurl ftp;
        const auto session = [&](const QString& host) {
            ftp.initHost(FtpTarget(1, server.port()).at(host));
            const QByteArray loopback = "::127.0.0.1:" + QByteArray::number(server.port());
            connectTo.reset(curl_slist_append(nullptr, loopback.constData()));
            curl_easy_setopt(ftp.curlhandle(), CURLOPT_CONNECT_TO, connectTo.get());
        };
        QBuffer device;
        device.setData("x");
        session("elsewhere.example");
        QVERIFY(!ftp.putDataFromIoDevice(&device, "x", "a"));
        QCOMPARE(ftp.error(), ErrorableCode::of(CURLE_RECV_ERROR));
        session("www.FTPPerso.provider.example");
        QVERIFY2(ftp.putDataFromIoDevice(&device, "x", "a"), qPrintable(ftp.errorMessage()));
        // It takes an unreadable file for an empty one.
        QVERIFY(!ftp.putFile("/no/such", "a", false) && server.uploaded().isEmpty());
        QVERIFY(ftp.errorMessage().startsWith("Can't putData to /./a"));
    }

private:
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> connectTo { nullptr, curl_slist_free_all };
};

QTEST_GUILESS_MAIN(FTPCurlTest)
#include "FTPCurlTest.moc"
