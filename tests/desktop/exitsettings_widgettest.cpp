// What the main window writes when it goes: the background colour of new picture views and
// the file type last chosen in the Load picture dialog.
#include "commands.h"
#include "desktoptesting.h"
#include "documentwindow.h"
#include "mainwindow.h"
#include "pictureview.h"
#include "settingsstore.h"
#include "viewsettings.h"

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QTest>

namespace {

// A colour as the settings keep it: red in bits 0-7, green 8-15, blue 16-23.
int Stored(const QColor& colour)
{
    return colour.red() | colour.green() << 8 | colour.blue() << 16;
}

QColor NewViewBackground(Desktop& desktop)
{
    desktop.Window().Trigger(command::kNew);
    return desktop.ActiveWindow()->GetPictureView()->BackgroundColor();
}

} // namespace

class ExitSettingsTest : public QObject {
    Q_OBJECT
private slots:
    void backgroundColour_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("white") << QByteArray(command::kWhiteBackground) << QColor(255, 255, 255);
        QTest::newRow("dark gray") << QByteArray(command::kDarkGrayBackground) << QColor(0x40, 0x40, 0x40);
        QTest::newRow("system gray") << QByteArray(command::kGrayBackground) << QApplication::palette().color(QPalette::Button);
        QTest::newRow("black") << QByteArray(command::kBlackBackground) << QColor(0, 0, 0);
    }

    // A background command changes the colour of later views at once, and the colour
    // reaches the store when the main window goes, not before.
    void backgroundColour()
    {
        QFETCH(QByteArray, command);
        QFETCH(QColor, colour);
        const int before = command == command::kBlackBackground ? 0xFFFFFF : 0;
        Desktop desktop([before](SettingsStore& store) { store.WriteInt("Display", "BgColor", before); });
        MainWindow& window = desktop.Window();
        window.Trigger(command.constData());
        QCOMPARE(desktop.ActiveWindow()->GetPictureView()->BackgroundColor(), colour);
        QVERIFY(window.Action(command.constData())->isChecked());
        QCOMPARE(desktop.Store().ReadInt("Display", "BgColor", -1), before);
        QCOMPARE(NewViewBackground(desktop), colour);

        desktop.Restart();
        QCOMPARE(desktop.Store().ReadInt("Display", "BgColor", -1), Stored(colour));
        QCOMPARE(desktop.Window().Settings().BgColor, Stored(colour));
        QCOMPARE(desktop.ActiveWindow()->GetPictureView()->BackgroundColor(), colour);
        // The check mark is set when the window opens, without waiting for a command.
        QVERIFY(desktop.Window().Action(command.constData())->isChecked());
    }

    // Without a change the stored colour is written back as it was read.
    void unchangedValuesAreWrittenBack()
    {
        Desktop desktop([](SettingsStore& store) {
            store.WriteInt("Display", "BgColor", 0x123456);
            store.WriteInt("Misc", "FilterLoad", 3);
        });
        desktop.Restart();
        QCOMPARE(desktop.Store().ReadInt("Display", "BgColor", -1), 0x123456);
        QCOMPARE(desktop.Store().ReadInt("Misc", "FilterLoad", -1), 3);
    }

    // The file type chosen in the Load picture dialog is offered first the next time, in
    // this run and, once the main window has gone, in the next.
    void loadPictureFileType()
    {
        Desktop desktop;
        MainWindow& window = desktop.Window();
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::gray);
        const QString picture = desktop.Path(QStringLiteral("p.png"));
        QVERIFY(image.save(picture));

        desktop.ui.fileAnswers.push_back(picture);
        desktop.ui.chosenFilter = 2;
        window.Trigger(command::kLoadPicture);
        QCOMPARE(desktop.ui.fileQuestions.back().selected, 0);
        QCOMPARE(desktop.Store().ReadInt("Misc", "FilterLoad", -1), -1);

        desktop.ui.chosenFilter = -1;
        window.Trigger(command::kLoadPicture);   // cancelled: no file
        QCOMPARE(desktop.ui.fileQuestions.back().selected, 2);

        desktop.Restart();
        QCOMPARE(desktop.Store().ReadInt("Misc", "FilterLoad", -1), 2);
        desktop.Window().Trigger(command::kLoadPicture);
        QCOMPARE(desktop.ui.fileQuestions.back().selected, 2);
        // The save dialogs keep their own type.
        QCOMPARE(desktop.Store().ReadInt("Bitmap", "FilterLoad", -1), -1);
    }
};

QTEST_MAIN(ExitSettingsTest)
#include "exitsettings_widgettest.moc"
