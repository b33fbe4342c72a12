// Data exchange: moving values between a dialog's members and its controls.
#pragma once

#include <string>

namespace platform::ui {

class Dialog;
class Window;

// Moves values between members and controls. Saving converts and checks the texts; a failure
// shows the standard message in a message box, puts the focus on the control and stops the
// exchange.
class DataExchange {
  public:
    DataExchange(Dialog& dialog, bool saving) : dialog_(dialog), saving_(saving) {}
    bool saving() const { return saving_; }
    bool failed() const { return failed_; }

    void text(unsigned controlId, std::string& value);
    // "Please enter an integer." when the text is not a whole number.
    void text(unsigned controlId, int& value);
    // "Please enter an integer between %1 and %2." when out of range (saving only).
    void range(unsigned controlId, int value, int low, int high);
    void check(unsigned controlId, int& value);
    // The index of the checked button in the radio group that starts with controlId.
    void radio(unsigned controlId, int& value);
    void comboIndex(unsigned controlId, int& value);

  private:
    Window* control(unsigned controlId);
    void fail(unsigned controlId, const std::string& message);
    Dialog& dialog_;
    bool saving_;
    bool failed_ = false;
};

}  // namespace platform::ui
