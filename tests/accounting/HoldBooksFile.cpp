// Another program on the books: takes the write lock of one table file,
// says "held", keeps it for the given milliseconds and lets it go. Exits 3
// when the file is locked by somebody else. "writing" takes the lock the
// package holds while it writes (others may still read; nobody else
// writes); "reading" the lock of a read under way (others may write, but
// not commit); without either the lock is exclusive.
//   hold_books_file FILE MILLISECONDS [writing|reading]
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3 && argc != 4) return 2;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(QString::fromLocal8Bit(argv[1]));
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
    if (!db.open()) return 2;
    QSqlQuery q(db);
    const QByteArray mode = argc == 4 ? QByteArray(argv[3]) : QByteArray();
    if (mode == "reading") {
        if (!q.exec(QStringLiteral("begin")) || !q.exec(QStringLiteral("select count(*) from DB")) ||
            !q.next())
            return 3;
    } else if (!q.exec(mode == "writing" ? QStringLiteral("begin immediate")
                                         : QStringLiteral("begin exclusive"))) {
        return 3;
    }
    std::puts("held");
    std::fflush(stdout);
    QThread::msleep(std::strtoul(argv[2], nullptr, 10));
    q.exec(QStringLiteral("commit"));
    return 0;
}
