// Turns the manual's HTML into the PDF that the help window shows; run by the build on the offscreen
// platform, so the manual needs nothing beyond Qt.
//
// Usage: tavrel_manual_pdf MANUAL.html MANUAL.pdf

#include <QFile>
#include <QGuiApplication>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>
#include <QTextStream>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    QTextStream err(stderr);
    if (args.size() != 3) {
        err << "Usage: tavrel_manual_pdf MANUAL.html MANUAL.pdf\n";
        return 2;
    }
    QFile html(args.at(1));
    if (!html.open(QIODevice::ReadOnly)) {
        err << "Cannot read " << args.at(1) << ": " << html.errorString() << '\n';
        return 1;
    }
    QTextDocument manual;
    manual.setHtml(QString::fromUtf8(html.readAll()));

    // Written aside and put in place whole, so that a failed run leaves no half manual behind.
    QSaveFile pdf(args.at(2));
    if (!pdf.open(QIODevice::WriteOnly)) {
        err << "Cannot write " << args.at(2) << ": " << pdf.errorString() << '\n';
        return 1;
    }
    {
        QPdfWriter writer(&pdf);
        writer.setTitle(manual.metaInformation(QTextDocument::DocumentTitle));
        writer.setCreator(QStringLiteral("Tavrel"));
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
        manual.print(&writer);
    }
    if (!pdf.commit()) {
        err << "Cannot write " << args.at(2) << ": " << pdf.errorString() << '\n';
        return 1;
    }
    return 0;
}
