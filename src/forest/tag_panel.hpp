#pragma once

namespace tervalo::forest {

// The naming panel's life on the map. Closed and ready, a press on the map picks (a marker or a
// spot) and opens the panel; a cancel closes it without re-arming, so the next press only makes
// it ready again (that press is most often the same tap that cancelled); a confirm or a delete
// closes it ready.
class TagPanel {
public:
    enum class State { ClosedReady, Open, ClosedAfterCancel };
    enum class Press { Pick, Rearm, Ignore };

    // What a press on the map does now; a Rearm press moves to ClosedReady.
    Press press() {
        switch (state_) {
            case State::ClosedReady:
                return Press::Pick;
            case State::ClosedAfterCancel:
                state_ = State::ClosedReady;
                return Press::Rearm;
            case State::Open:
                break;
        }
        return Press::Ignore;
    }
    // The pick opened the panel, for a new tag (`editing` false) or an existing marker.
    void open(bool editing) {
        state_ = State::Open;
        editing_ = editing;
    }
    void cancel() {
        state_ = State::ClosedAfterCancel;
        editing_ = false;
    }
    // Confirmed or deleted.
    void close() {
        state_ = State::ClosedReady;
        editing_ = false;
    }

    State state() const { return state_; }
    bool shown() const { return state_ == State::Open; }
    bool editing() const { return editing_; }

private:
    State state_ = State::ClosedReady;
    bool editing_ = false;
};

}  // namespace tervalo::forest
