#pragma once
// The custom graphs as the controller sees them: the manager of their menu, editor
// windows and web pictures, on the main window's Custom Graphs menu.
//
// Thread-safety: main thread, except getAsJpeg() (any thread).

#include <memory>

#include "core/controller/ControllerWindows.h"
#include "customgraphs/windows/CustomGraphManager.h"

class CustomGraphsWindows final : public CustomGraphsView {
public:
    CustomGraphsWindows(QMenu& menu, customgraphs::CustomGraphStore& store,
                        const customgraphs::ChannelList& channels, CustomGraphHost& host,
                        AlertPresenter alerts, std::function<void(const QString&)> log)
        : manager_(menu, store, &channels, &host, std::move(alerts), std::move(log)) {}

    void start() override { manager_.start(); }
    void forceRedraw() override { manager_.forceRedraw(); }
    void setScrollIndex(int index) override { manager_.setScrollIndex(index); }
    void shutDown() override { manager_.shutDown(); }
    QByteArray getAsJpeg(const QString& webTag) const override {
        return manager_.getAsJpeg(webTag);
    }

    customgraphs::CustomGraphManager& manager() { return manager_; }

private:
    customgraphs::CustomGraphManager manager_;
};
