// What the update check and the update download share on the network: sessions that keep
// nothing between runs, requests that carry no cookies and no cached data, and the reading of a
// finished reply as an HTTP answer or a failed transfer.
#pragma once

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

namespace pondlark {

// A session with no cookie store, no cache and no stored credentials.
std::shared_ptr<QNetworkAccessManager> makeUpdateNetworkSession();

// A GET request that reloads from the server, sends and keeps no cookies, follows no redirect on
// its own, gives up after timeout without data, and names itself with the product name alone.
QNetworkRequest makeUpdateRequest(const QUrl &url, std::chrono::milliseconds timeout);

// The HTTP status of a reply, when the server answered with one.
std::optional<int> httpStatus(const QNetworkReply &reply);

// True when the transfer itself failed (no connection, a broken transfer, a timeout), as opposed
// to an HTTP answer whose status the toolkit also reports as an error.
bool transferFailed(const QNetworkReply &reply);

} // namespace pondlark
