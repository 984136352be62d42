// Per-connection message and byte budgets, refilled with time, and a strike count for offenders.
#pragma once

namespace aranea::rooms {

class RateGate {
public:
    RateGate() = default;
    RateGate(double msgs_per_s, double msg_burst, double bytes_per_s, double byte_burst, double now);
    // True when one message of `bytes` fits the budgets; spends them.
    bool admit(double bytes, double now);
    // Counts one offence; true when the connection has now offended too often in a row.
    bool strike(int limit);
    // One offence is forgiven per second of good behaviour.
    void forgive(double now);
private:
    void refill(double now);
    double mps_ = 0, mburst_ = 0, bps_ = 0, bburst_ = 0;
    double msgs_ = 0, bytes_ = 0, last_ = 0, last_forgive_ = 0;
    int strikes_ = 0;
};

}  // namespace aranea::rooms
