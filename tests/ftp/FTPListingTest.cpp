#include "Session.h"
#include "TestProgram.h"

class FTPListingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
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
        Session session(play, "www");
        session.files << VirtualFile();
        QVERIFY(session.ftp.listRemote("site", session.files));
        QStringList found;
        for (const VirtualFile& file : session.files) {
            found << (file.isDir() ? "dir " : "file ") + file.name();
        }
        QCOMPARE(found.join('|'),
            QString("file |dir /./www/site/img/|file /./www/site/\u00e9t\u00e9 ?.txt|file /./www/site/link|dir "
                    "/./www/site/gone|"
                    "file /./www/site/dos|file /./www/site/x")
                + QChar(0) + "y");
        QCOMPARE(session.ftp.existingResourceCacheValue("site/link"), 1);
        QCOMPARE(session.ftp.existingResourceCacheValue("site/gone/"), 0);
    }

    void listsNothingOfWhatItDoesNotUnderstand()
    {
        for (const QByteArray& answer : { QByteArray(), QByteArray("<html>\n<a href=\"index.html\">index.html</a>\n"),
                 QByteArray("type=file;size=1; index.html\r\n"), QByteArray(1 << 20, '-'), QByteArray(1000, '\0'),
                 QByteArray(1000000, '\n'), QByteArray("d 1 a b 1 Jan 1 2020 .\n+/,\t\n+/,\t./\n+/,\ta/..\n") }) {
            FtpPlay play;
            play.listing = [answer](const QByteArray&) { return answer; };
            Session session(play);
            QVERIFY2(session.ftp.listRecursively("a", session.files), answer.left(60));
            QVERIFY2(session.files.isEmpty(), answer.left(60));
            QVERIFY(!session.ftp.hasError());
        }
    }

    void tellsWhatALineTells_data()
    {
        QTest::addColumn<QByteArray>("mlsd");
        QTest::addColumn<QByteArray>("listing");
        QTest::addColumn<QString>("outcome"); // name, kind, size, precision, time and permissions of each entry
        const auto row = [](const char* name, const char* mlsd, const QByteArray& listing, const char* outcome) {
            QTest::newRow(name) << QByteArray(mlsd) << listing << QString::fromUtf8(outcome);
        };
        row("facts", "150 here",
            "type=cdir;modify=20200131235959; .\r\n"
            "Type=file;Size=7;Modify=20200131235959.5;UNIX.mode=0640; a b \r\n"
            "type=OS.unix=slink:/x;size=x;modify=2020; \342\202\254\r\n"
            "type=dir;UNIX.mode=9; ../up\r\ntype=pdir; /\r\ntype=dir;modify=20240331023000; d\r\nno fact\r\n",
            "a b ,0,7,3,2020-01-31T23:59:59Z,640|\u20ac,2,-1,0,,-1|d,1,-1,3,2024-03-31T02:30:00Z,-1");
        row("lines", "500 what",
            "total 3\r\ndrwxr-sr-T 1 a b 1 Jan 1 2020 d\r\nlrwxrwxrwx 1 a b 1 Jan 1 2020 l -> x\r\n"
            "brw-rw---- 1 root disk 8, 0 Jan 1 2020 sda\r\n01-02-20  03:04AM  12 dos\r\n+r,m1,\tx\r\n",
            "d,1,1,1,2020-01-01T00:00:00Z,3754|l,2,1,1,2020-01-01T00:00:00Z,777|sda,3,0,1,2020-01-01T00:00:00Z,660|"
            "dos,0,12,2,2020-01-02T03:04:00Z,-1|x,0,-1,3,1970-01-01T00:00:01Z,-1");
        row("an empty directory", "550 not for you", "total 0\r\n", "");
        row("an unknown style", "500 what", "<html>\r\n", "UNKNOWN_LISTING");
        row("one line of many", "500 what", "<html>\r\n<p>\r\n+r,\tx\r\n", "UNKNOWN_LISTING");
        row("other dates", "500 what",
            "drwxr-xr-x 2 a b 4096 01 oct 2004 dir\r\n-rw-r--r-- 1 a b 531 24 Nov 2019 file one.txt\r\n"
            "09-13-10  13:08  <DIR>  Temp\r\n09-13-10  12:08AM  7 A b;1 2 3-MAY-2000 1:1 x\r\n",
            "dir,1,4096,1,2004-10-01T00:00:00Z,755|file one.txt,0,531,1,2019-11-24T00:00:00Z,644|"
            "Temp,1,-1,2,2010-09-13T13:08:00Z,-1|A b;1 2 3-MAY-2000 1:1 x,0,7,2,2010-09-13T00:08:00Z,-1");
        row("dates that are not certain", "500 what",
            "-rw-r--r-- 1 a b 5 Oct 08, 2002 09:47 23-vshell-new file\r\n-rw-r--r-- 1 a b 5 24 Nov 2019 09:47 x\r\n"
            "-rw-r--r-- 1 12 nov 2019 Jan 29 2020 x\r\n09-13-10  13:61  <DIR>  A B c\r\n",
            "UNKNOWN_LISTING");
        row("a name twice", "150 here", "type=dir;size=4; l\r\ntype=OS.unix=slink:/x; l\r\ntype=file;size=1; a\r\n",
            "l,3,4,0,,-1|l,3,-1,0,,-1|a,0,1,0,,-1");
    }
    void tellsWhatALineTells()
    {
        qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3"); // which has no 02:30 on the 31st of March
        QFETCH(QByteArray, mlsd);
        QFETCH(QByteArray, listing);
        FtpPlay play;
        play.replies = { { "MLSD", mlsd } };
        play.listing = [listing](const QByteArray&) { return listing; };
        Session session(play);
        QVector<RemoteEntry> entries;
        QStringList told;
        if (!session.ftp.listDetailed("a", entries)) {
            told << session.ftp.error().name();
        }
        for (const RemoteEntry& entry : entries) {
            const QString permissions = entry.permissions < 0 ? "-1" : QString::number(entry.permissions, 8);
            told << QString("%1,%2,%3,%4,%5,%6")
                        .arg(entry.name, QString::number(entry.kind), QString::number(entry.size),
                            QString::number(entry.timePrecision), entry.modified.toString(Qt::ISODate), permissions);
        }
        QTEST(told.join('|'), "outcome");
    }

    void losesCommandsInAnHttpProxy()
    {
        const QByteArray page = "HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\n<html>";
        ScriptedServer proxy(ScriptedServer::replying(page));
        FTPCurl ftp;
        ftp.initHost(FtpTarget(FTPSettings::FTP, 21).at("ftp.example"));
        curl_easy_setopt(ftp.curlhandle(), CURLOPT_PROXY, proxy.url().toUtf8().constData());
        VirtualFileList files;
        QVERIFY(ftp.list("a", files));
        QVERIFY(files.isEmpty());
        QVERIFY(ftp.internal_mkdir("b")); // or so it seems
        const QByteArray requests = proxy.requests().join().toLower(); // versions differ in the case of escapes
        QVERIFY(requests.startsWith("list -a ftp://perf:p%40ss%3a%20w%2frd%251@ftp.example/a/ http/1.1"));
        QVERIFY(!requests.contains("mkd"));
        for (const auto protocol : { FTPSettings::FTPS_EXPLICIT, FTPSettings::FTPS_IMPLICIT }) {
            ScriptedServer refusing(ScriptedServer::replying("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n"));
            ftp.initHost(FtpTarget(protocol, 990).at("ftp.example"));
            curl_easy_setopt(ftp.curlhandle(), CURLOPT_PROXY, refusing.url().toUtf8().constData());
            QVERIFY(!ftp.list("a", files));
            QVERIFY(refusing.requests().join().startsWith("CONNECT ftp.example:990 HTTP/1.1"));
            QVERIFY(!refusing.requests().join().contains("p%40ss"));
        }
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
        Session session(play);
        thread.addThreadableChild(&session.ftp);
        QVERIFY(!session.ftp.listRecursively("d", session.files));
        QVERIFY(session.files.isEmpty());
        QCOMPARE(depth.load(), 400);
        QVERIFY(session.ftp.hasError());
        QVERIFY(!session.ftp.removeResource("d"));
        QCOMPARE(depth.load(), 400); // the interruption still stands
    }

    void removesTheFilesThatItCan_data()
    {
        QTest::addColumn<QByteArray>("replyToThird");
        QTest::newRow("refused") << QByteArray("550 no");
        QTest::newRow("refused in two lines") << QByteArray("550-no\r\n550 and no");
        QTest::newRow("the server has gone") << FtpPlay::DROP;
    }
    void removesTheFilesThatItCan()
    {
        QFETCH(QByteArray, replyToThird);
        FtpPlay play;
        play.replies = { { "DELE d/2", "250-gone\r\n250 gone" }, { "DELE d/3", replyToThird } };
        play.listing = [](const QByteArray&) {
            QByteArray lines;
            for (const char* name : { "1", "2", "3", "4", "5" }) {
                lines += QByteArray("-rw-r--r-- 1 a b 1 Jan 1 2020 ") + name + "\r\n";
            }
            return lines;
        };
        Session session(play);
        QVERIFY(session.ftp.removeResource("d"));
        const QByteArray commands = session.server.commands().join('|');
        QVERIFY2(commands.endsWith("DELE d/1|DELE d/2|DELE d/3|DELE d/4|DELE d/5|RMD d"), commands);
        QString known;
        for (const char* name : { "d/1", "d/2", "d/3", "d/4", "d/5" }) {
            known += QString::number(session.ftp.existingResourceCacheValue(name));
        }
        QCOMPARE(known, QString("00100"));
    }

    void removesWhatIsCertain()
    {
        FtpPlay play;
        play.listing = [](const QByteArray&) {
            return QByteArray("-rw-r--r-- 1 a b 5 24 Nov 19:50 file one\r\n"
                              "-rw-r--r-- 1 a b 5 Oct 08, 2002 09:47 two\r\n"
                              "lrwxrwxrwx 1 a b 1 Jan 1 2020 link -> x\r\n"
                              "drwxr-xr-x 1 a b 1 Jan 1 2020 link\r\n"
                              "drwxr-xr-x 1 a b 1 Jan 1 2020 ../../x\r\n");
        };
        Session session(play);
        QVERIFY(session.ftp.removeResource("d"));
        const QByteArray commands = session.server.commands().join('|');
        QVERIFY2(commands.endsWith("DELE d/file one|DELE d/link|RMD d"), commands);
        QCOMPARE(commands.count("LIST"), 1);
    }

    void boundsListings_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::newRow("list") << FTP(list("a", *std::make_unique<VirtualFileList>()));
        QTest::newRow("listDetailed") << FTP(listDetailed("a", *std::make_unique<QVector<RemoteEntry>>()));
    }
    void boundsListings()
    {
        QFETCH(Operation, operation);
        FtpPlay play;
        play.replies = { { "MLSD", "150 here" } };
        play.listing = [](const QByteArray&) { return QByteArray(1 << 20, '\n'); };
        play.isEndless = true;
        Session session(play);
        QVERIFY(!operation(session.ftp));
        QCOMPARE(session.ftp.error(), ErrorableCode::of(FTPCurl::LISTING_TOO_LARGE));
    }

    void keepsWhatItHasListed()
    {
        FtpPlay play;
        play.listing = [](const QByteArray&) {
            return QByteArray("-rw-r--r-- 1 a b 1 Jan 1 2020 one\r\n").repeated(3)
                + "lrwxrwxrwx 1 a b 1 Jan 1 2020 link -> one\r\n";
        };
        Thread thread;
        Session session(play);
        connect(&session.ftp, &FTPCurl::infoServer, this, [&thread](const QString& line) {
            if (line.startsWith("213")) { // the link is being resolved
                thread.requestInterruption();
            }
        });
        thread.addThreadableChild(&session.ftp);
        QVERIFY(!session.ftp.list("", session.files));
        QCOMPARE(session.files.size(), 3);
        QCOMPARE(session.ftp.error(), ErrorableCode::of(CURLE_ABORTED_BY_CALLBACK));
        QCOMPARE(session.ftp.existingResourceCacheValue("link"), -1);
    }
};

QTEST_GUILESS_MAIN(FTPListingTest)
#include "FTPListingTest.moc"
