// Builds a PDF from an HTML document at build time: make_manual_pdf <in.html> <out.pdf>.
// The PDF is written beside under a temporary name and renamed, so a failed run
// never leaves a half-written manual for the program to open.

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <cstdio>

int main(int argc, char** argv) {
    // No display is needed to lay text out.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: make_manual_pdf <in.html> <out.pdf>\n");
        return 2;
    }
    QFile in(args.at(1));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "make_manual_pdf: cannot read %s: %s\n", qPrintable(args.at(1)),
                     qPrintable(in.errorString()));
        return 1;
    }
    QTextDocument doc;
    doc.setHtml(QString::fromUtf8(in.readAll()));

    const QString out = args.at(2);
    const QString part = out + QStringLiteral(".part");
    {
        QPdfWriter writer(part);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setTitle(doc.metaInformation(QTextDocument::DocumentTitle));
        writer.setCreator(QStringLiteral("QND"));
        doc.print(&writer);
    }
    if (QFileInfo(part).size() == 0) {
        std::fprintf(stderr, "make_manual_pdf: nothing was written to %s\n", qPrintable(part));
        QFile::remove(part);
        return 1;
    }
    QFile::remove(out);
    if (!QFile::rename(part, out)) {
        std::fprintf(stderr, "make_manual_pdf: cannot move %s to %s\n", qPrintable(part),
                     qPrintable(out));
        return 1;
    }
    return 0;
}
