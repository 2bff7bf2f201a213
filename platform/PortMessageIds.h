#pragma once
// The port messages between the worker threads and the main thread: every
// identifier, and how long its sender may wait for it to be taken.
//
// A message is never dropped: delivery is queued (qnd::MessagePort), and the send
// deadline only limits how long the sender waits for the receiver to have handled
// it. Short deadlines belong to senders that must not stall (the station thread,
// the weather-service thread's alive note); long ones to senders that have nothing
// better to do than wait (an image to hand over, a web cam frame to be saved).
//
// A number in a component (the location of 111 and 112) is a 4-byte integer in the
// host's byte order: sender and receiver share the process.
//
// Workers of every subsystem include this header; it holds constants only.
//
// Thread-safety: constants and a pure function.

#include <chrono>

inline constexpr int kWatchdogHello = 100;
inline constexpr int kWatchdogKick = 101;
inline constexpr int kImageryThreadHello = 110;
inline constexpr int kIFThreadFetchImage = 111;
inline constexpr int kIFThreadImageReady = 112;
inline constexpr int kStationThreadHello = 200;
inline constexpr int kCWOPThreadHello = 350;
inline constexpr int kWundergroundThreadHello = 400;
inline constexpr int kCustomWebThreadHello = 600;
inline constexpr int kCustomWebVideoFrameWanted = 610;
inline constexpr int kWundergroundImageWanted = 611;
inline constexpr int kSimpleWebThreadHello = 650;
inline constexpr int kCWOPAlive = 700;
inline constexpr int kWundergroundAlive = 701;
/// The statistics thread's hello, and the controller's request for the statistics text.
inline constexpr int kStatsThreadHello = 800;
inline constexpr int kStatsString = 850;
inline constexpr int kVideoFrameDone = 900;
/// FTP queue `which` (0 to 2) says hello with kFTPThreadHello + which.
inline constexpr int kFTPThreadHello = 1000;
inline constexpr int kCustomCGIThreadHello = 1200;
inline constexpr int kAlertsThreadHello = 1300;

/// How long the sender of a message waits for it to be handled.
constexpr std::chrono::milliseconds portMessageSendDeadline(int msgid) {
    switch (msgid) {
        case kStationThreadHello:
        case kWundergroundThreadHello:
        case kWundergroundAlive:
        case kStatsString:
            return std::chrono::milliseconds(20);
        case kIFThreadImageReady:
        case kCustomWebVideoFrameWanted:
        case kWundergroundImageWanted:
            return std::chrono::milliseconds(20000);
        default:
            return std::chrono::milliseconds(1000);
    }
}
