#pragma once
// A trainer's paste into a field: the clipboard and Ctrl+V.
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <string>

// Pastes `text` over a field's text through the clipboard and Ctrl+V, as a
// trainer pastes a text copied elsewhere; every byte of it reaches the field.
inline void Paste(QLineEdit* field, const std::string& text) {
    const QString pasted = QString::fromUtf8(text.data(), qsizetype(text.size()));
    field->setFocus();
    field->selectAll();
    QGuiApplication::clipboard()->setText(pasted);
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(field->text(), pasted) << "the pasted text reached the field";
}
