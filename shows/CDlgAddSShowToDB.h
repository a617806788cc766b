#pragma once

#include <QDialog>

// "Add to your Collection": asks whether the items of a packaged show that the collection does
// not know yet may join it, under a topic named after the show's file. No parent window; run
// modally, it ends with 1 (OK) or 2 (Cancel, also when closed).
class CDlgAddSShowToDB : public QDialog {
public:
    static constexpr int kResultOk = 1;
    static constexpr int kResultCancel = 2;
    static constexpr char kTitle[] = "Add to your Collection";
    static constexpr char kItemsText[] = "The items in this slideshow will be added to the Collection.";
    static constexpr char kTopicText[] = "A topic will be created for them from the filename of the slideshow";

    explicit CDlgAddSShowToDB(QWidget* parent = nullptr);

    void accept() override { done(kResultOk); }
    void reject() override { done(kResultCancel); }
};
