// A stand-in for message boxes, file dialogs and the clipboard: it records what the program
// shows and answers from scripted lists, so widget tests never wait for a window.
#pragma once

#include "uiservices.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class FakeUi final : public UiServices {
public:
    struct Shown {
        QString caption;
        QString text;
        Icon icon;
    };
    struct FileQuestion {
        QString caption;
        QString proposed;
        QStringList filters;
        int selected;
    };

    // Answers, taken from the front; when a list is empty: Yes, Discard, and no file.
    std::deque<bool> yesNoAnswers;
    std::deque<SaveChoice> saveAnswers;
    std::deque<QString> fileAnswers;
    // The filter index that the next file dialog reports as chosen (-1: the one shown).
    int chosenFilter = -1;

    std::vector<Shown> messages;
    std::vector<QString> questions;
    std::vector<QString> saveQuestions;
    std::vector<FileQuestion> fileQuestions;
    QImage clipboardImage;
    QString clipboardText;

    // Called while a message or the save question is shown, to look at the program meanwhile
    // or to act on it as a user may while the box stands.
    std::function<void()> whileMessageShows;
    std::function<void()> whileSaveQuestionShows;

    void Message(QWidget*, const QString& caption, const QString& text, Icon icon) override
    {
        messages.push_back({caption, text, icon});
        if (whileMessageShows)
            whileMessageShows();
    }
    bool AskYesNo(QWidget*, const QString&, const QString& text) override
    {
        questions.push_back(text);
        return Take(yesNoAnswers, true);
    }
    SaveChoice AskSaveChanges(QWidget*, const QString& documentName) override
    {
        saveQuestions.push_back(documentName);
        if (whileSaveQuestionShows)
            whileSaveQuestionShows();
        return Take(saveAnswers, SaveChoice::Discard);
    }
    QString OpenFileName(QWidget*, const QString& caption, const QStringList& filters, int& selected) override
    {
        return AnswerFile(caption, QString(), filters, selected);
    }
    QString SaveFileName(QWidget*, const QString& caption, const QString& proposed, const QStringList& filters,
                         int& selected, const QString&) override
    {
        return AnswerFile(caption, proposed, filters, selected);
    }
    void SetClipboardImage(const QImage& image) override
    {
        clipboardData.reset();
        clipboardImage = image;
        AnnounceClipboard();
    }
    void SetClipboardText(const QString& text) override
    {
        clipboardData.reset();
        clipboardText = text;
        AnnounceClipboard();
    }
    QString ClipboardText() override { return clipboardData ? clipboardData->text() : clipboardText; }
    void SetClipboardData(QMimeData* data) override
    {
        clipboardData.reset(data);
        clipboardText = data->text();
        clipboardImage = data->imageData().value<QImage>();
        AnnounceClipboard();
    }
    const QMimeData* ClipboardData() override
    {
        if (!clipboardData) {
            // What was put there as text or as a picture alone.
            auto* data = new QMimeData;
            if (!clipboardText.isEmpty())
                data->setText(clipboardText);
            if (!clipboardImage.isNull())
                data->setImageData(clipboardImage);
            clipboardData.reset(data);
        }
        return clipboardData.get();
    }
    std::unique_ptr<QMimeData> clipboardData;

private:
    // Like the system's clipboard, a change is announced, so that what depends on it (the
    // state of Paste) follows. Tests that fill the lists above directly announce nothing.
    static void AnnounceClipboard()
    {
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            emit QGuiApplication::clipboard()->dataChanged();
    }

    template <typename T>
    static T Take(std::deque<T>& answers, T otherwise)
    {
        if (answers.empty())
            return otherwise;
        T answer = answers.front();
        answers.pop_front();
        return answer;
    }
    QString AnswerFile(const QString& caption, const QString& proposed, const QStringList& filters, int& selected)
    {
        fileQuestions.push_back({caption, proposed, filters, selected});
        if (chosenFilter >= 0)
            selected = chosenFilter;
        return Take(fileAnswers, QString());
    }
};
