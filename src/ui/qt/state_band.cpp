/*
 * Paints the board state's band. Show takes the word, note and detail from the state look
 * functions, sets them as tooltip and accessible name, and asks for a repaint. paintEvent fills
 * the state's ground colour, then draws the word at the top in the bold picture face, the detail
 * at the bottom, and the note centred between them, both small lines cut short with an ellipsis at
 * the inner width.
 */
#include "ui/qt/state_band.h"

#include <QPainter>

#include "ui/common/state_look.h"
#include "ui/qt/fonts.h"

namespace kv218 {

namespace {
// The word as large as the band's upper part takes "NOT READY" at its width.
constexpr int kWordPixels = 15;
constexpr int kDetailPixels = 10;
}  // namespace

StateBand::StateBand(QWidget* parent) : QWidget(parent) {
  // paintEvent fills the whole rectangle itself, so Qt need not clear the background before each
  // paint.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Fills the word, note and detail from a default StateShown before the first paint.
  Show({});
}

void StateBand::Show(const StateShown& shown) {
  state_ = shown.state;
  word_ = QString::fromUtf8(look::WordOf(shown.state));
  note_ = QString::fromStdString(look::NoteOf(shown));
  detail_ = QString::fromStdString(look::DetailOf(shown));
  setToolTip(word_ + (note_.isEmpty() ? QString() : ": " + note_) + "\n" + detail_);
  setAccessibleName(word_);
  update();
}

QColor StateBand::Ground() const {
  const look::Rgb ground = look::BandOf(state_).ground;
  return {ground.red, ground.green, ground.blue};
}

void StateBand::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Ground());
  p.setPen(look::BandOf(state_).whiteText ? Qt::white : Qt::black);
  const QRect inside = rect().adjusted(2, 1, -2, -1);
  p.setFont(PictureFont(kWordPixels));
  const int wordHeight = p.fontMetrics().height();
  p.drawText(inside, Qt::AlignHCenter | Qt::AlignTop, word_);
  QFont detail = FormFont();
  detail.setPixelSize(kDetailPixels);
  p.setFont(detail);
  // Both heights are measured in the face each line is drawn in, so the middle rectangle excludes
  // exactly the word's and the detail's rows.
  const int detailHeight = p.fontMetrics().height();
  // The note in the middle of what the word and the count leave between them.
  const QRect middle = inside.adjusted(0, wordHeight, 0, -detailHeight);
  p.drawText(middle, Qt::AlignCenter | Qt::TextDontClip,
             p.fontMetrics().elidedText(note_, Qt::ElideRight, inside.width()));
  p.drawText(inside, Qt::AlignHCenter | Qt::AlignBottom,
             p.fontMetrics().elidedText(detail_, Qt::ElideRight, inside.width()));
}

}  // namespace kv218
