// The settings, batch and custom copy and save dialogs' context help: every control the user sets or reads has its
// own explanation, the title bar carries the question mark, and F1 opens the dialog's page of the guide.
#include "batchdialog.h"
#include "clipdialog.h"
#include "customsavedialog.h"
#include "dialoghelp.h"
#include "displaydialog.h"
#include "marginbox.h"
#include "scopebox.h"
#include "settingsdialogtesting.h"
#include "treedialog.h"

#include "helpcontents.h"
#include "helpwindow.h"

#include <QTextBrowser>
#include <QUrl>

using namespace settingsdialogtesting;

namespace {

// The dialog each command opens.
QDialog* Open(Desktop& desktop, const QByteArray& command)
{
    desktop.Window().Trigger(command.constData());
    QDialog* dialog = nullptr;
    if (command == command::kPictureSettings)
        dialog = desktop.Window().findChild<DisplayDialog*>();
    else if (command == command::kTreeSettings)
        dialog = desktop.Window().findChild<TreeDialog*>();
    else if (command == command::kBatch)
        dialog = desktop.Window().findChild<BatchDialog*>();
    else if (command == command::kCustomCopy)
        dialog = desktop.Window().findChild<ClipDialog*>();
    else if (command == command::kSaveCustomBitmap)
        dialog = desktop.Window().findChild<CustomSaveDialog*>();
    return dialog && dialog->isVisible() ? dialog : nullptr;
}

QString HelpPageOf(const QByteArray& command)
{
    if (command == command::kPictureSettings)
        return DisplayDialog::HelpPage();
    if (command == command::kTreeSettings)
        return TreeDialog::HelpPage();
    if (command == command::kCustomCopy)
        return ClipDialog::HelpPage();
    if (command == command::kSaveCustomBitmap)
        return CustomSaveDialog::HelpPage();
    return BatchDialog::HelpPage();
}

} // namespace

class ContextHelpTest : public QObject {
    Q_OBJECT
private:
    void AddDialogs()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QStringList>("controls");   // those that explain themselves
        QStringList scopes;
        for (const char* name : ScopeBox::kButtonNames)
            scopes << QString::fromLatin1(name);
        QTest::newRow("Set Display") << QByteArray(command::kPictureSettings)
                                     << (QStringList{displaycontrol::kWidth, displaycontrol::kHeight,
                                                     displaycontrol::kKeepAspect, displaycontrol::kAntialias,
                                                     displaycontrol::kAutoResolution, displaycontrol::kPictureSize}
                                         << scopes);
        QTest::newRow("Set Tree Appearence")
            << QByteArray(command::kTreeSettings)
            << (QStringList{treecontrol::kThumbSize, treecontrol::kExpandTree} << scopes);
        QStringList batch = {batchcontrol::kModeRandom,   batchcontrol::kModeFiles,    batchcontrol::kTesuFolder,
                             batchcontrol::kTesuBrowse,   batchcontrol::kSaveCopy,     batchcontrol::kPictureFolder,
                             batchcontrol::kSameAsTesu,   batchcontrol::kPictureBrowse, batchcontrol::kType,
                             batchcontrol::kWidth,        batchcontrol::kHeight,       batchcontrol::kKeepAspect,
                             batchcontrol::kAntialias,    batchcontrol::kPrefix,       batchcontrol::kOffset,
                             batchcontrol::kSameName,     batchcontrol::kCount,        batchcontrol::kOverwrite,
                             batchcontrol::kCreate,       batchcontrol::kPreview,      batchcontrol::kTesuFileLabel,
                             batchcontrol::kTesuFile,     batchcontrol::kPictureName,  batchcontrol::kPictureBar,
                             batchcontrol::kBatchBar,     batchcontrol::kProgressLine, batchcontrol::kTimeLine,
                             batchcontrol::kAbort};
        for (const char* margin : batchcontrol::kMargins)
            batch << QString::fromLatin1(margin);
        QTest::newRow("Batch creation") << QByteArray(command::kBatch) << batch;
        QStringList margins;
        for (const char* margin : MarginBox::kButtonNames)
            margins << QString::fromLatin1(margin);
        QTest::newRow("Copy to Clipboard")
            << QByteArray(command::kCustomCopy)
            << (QStringList{clipcontrol::kWidth, clipcontrol::kHeight, clipcontrol::kKeepAspect, clipcontrol::kProgress,
                            clipcontrol::kCopy, clipcontrol::kAbort}
                << margins);
        QTest::newRow("Save Bitmap as..")
            << QByteArray(command::kSaveCustomBitmap)
            << (QStringList{customsavecontrol::kWidth, customsavecontrol::kHeight, customsavecontrol::kKeepAspect,
                            customsavecontrol::kAntialias, customsavecontrol::kPreview}
                << margins);
    }

private slots:
    void everyControlExplainsItself_data() { AddDialogs(); }
    void everyControlExplainsItself()
    {
        QFETCH(QByteArray, command);
        QFETCH(QStringList, controls);
        Desktop desktop;
        QDialog* dialog = Open(desktop, command);
        QVERIFY(dialog);
        QVERIFY(dialog->windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
        QSet<QString> texts;
        for (const QString& name : controls) {
            QWidget* control = dialog->findChild<QWidget*>(name);
            QVERIFY2(control, qPrintable(name));
            QVERIFY2(!control->whatsThis().trimmed().isEmpty(), qPrintable(name + " has no What's This text"));
            texts.insert(control->whatsThis());
        }
        // Explanations of their own, not one text for all (the margins of the batch share one).
        QVERIFY(texts.size() >= controls.size() - 4);
        dialog->reject();
    }

    void f1OpensTheDialogsHelp_data() { AddDialogs(); }
    void f1OpensTheDialogsHelp()
    {
        QFETCH(QByteArray, command);
        QFETCH(QStringList, controls);
        Desktop desktop;
        QDialog* dialog = Open(desktop, command);
        QVERIFY(dialog);
        QApplication::setActiveWindow(dialog);
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        QWidget* control = dialog->findChild<QWidget*>(controls.first());
        control->setFocus();
        QVERIFY(!OpenDialogHelp(*dialog));
        QTest::keyClick(control, Qt::Key_F1);
        HelpWindow* help = OpenDialogHelp(*dialog);
        QVERIFY(help);
        QCOMPARE(help->Browser()->source(), HelpPageUrl(HelpPageOf(command)));
        // The page names the dialog by its title, and the section the anchor points at exists.
        QVERIFY2(help->Browser()->toPlainText().contains(dialog->windowTitle()), qPrintable(dialog->windowTitle()));
        const QString anchor = QUrl(HelpPageOf(command)).fragment();
        QVERIFY(anchor.isEmpty() || help->Browser()->toHtml().contains(QStringLiteral("name=\"%1\"").arg(anchor)));
        // The dialog stays open and usable beside its help.
        QVERIFY(dialog->isVisible());
        QCOMPARE(help->windowModality(), Qt::NonModal);
        help->close();
        dialog->reject();
    }
};

QTEST_MAIN(ContextHelpTest)
#include "contexthelp_widgettest.moc"
