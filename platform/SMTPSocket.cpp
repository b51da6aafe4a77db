// The SMTP client on libcurl's multi socket interface: curl says which sockets to watch and
// when to wake it; QSocketNotifiers and a single-shot QTimer do so on the main event loop.
#include "platform/SMTPSocket.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QDateTime>
#include <QElapsedTimer>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QUuid>
#include <algorithm>
#include <cctype>
#include <climits>
#include <map>
#include <set>
#include <string_view>

namespace platform {

namespace {

template <auto cleanup>
struct Deleter {
    template <typename Handle>
    void operator()(Handle* handle) const {
        cleanup(handle);
    }
};
using EasyHandle = std::unique_ptr<CURL, Deleter<curl_easy_cleanup>>;
using MultiHandle = std::unique_ptr<CURLM, Deleter<curl_multi_cleanup>>;
using ListHandle = std::unique_ptr<curl_slist, Deleter<curl_slist_free_all>>;
using UrlHandle = std::unique_ptr<CURLU, Deleter<curl_url_cleanup>>;

bool hasBreakOrNul(const QString& text) {
    return text.contains(QChar('\r')) || text.contains(QChar('\n')) || text.contains(QChar(0));
}

// The address inside the angle brackets of "Name <address>", or the whole text.
QString mailbox(const QString& address) {
    const qsizetype open = address.lastIndexOf('<');
    const qsizetype close = address.indexOf('>', open);
    if (open >= 0 && close > open) return address.mid(open + 1, close - open - 1).trimmed();
    return address.trimmed();
}

// Why the client will not send this message; empty when it will.
QString refusalOf(const EmailMessage& message) {
    if (message.recipients.isEmpty())
        return QStringLiteral("A message was not sent: it has no recipient.");
    if (hasBreakOrNul(message.Subject))
        return QStringLiteral("A message was not sent: its subject holds a line break or NUL.");
    const auto badAddress = [](const QString& a) {
        return hasBreakOrNul(a) || mailbox(a).isEmpty();
    };
    if (hasBreakOrNul(message.FromAddress) ||
        std::any_of(message.recipients.cbegin(), message.recipients.cend(), badAddress))
        return QStringLiteral(
            "A message was not sent: an address is empty or holds a line break "
            "or NUL.");
    return {};
}

bool isLoopbackHost(QString host) {
    host = host.trimmed().toLower();
    if (host.startsWith('[') && host.endsWith(']')) host = host.mid(1, host.size() - 2);
    if (host == QStringLiteral("localhost")) return true;
    const QByteArray text = host.toLatin1();
    in_addr v4{};
    if (inet_pton(AF_INET, text.constData(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.constData(), &v6) == 1)
        return IN6_IS_ADDR_LOOPBACK(&v6) || (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127);
    return false;
}

// smtp://host:port, or empty when curl finds the host name or the port malformed.
QByteArray serverUrl(const QString& address, int port) {
    QByteArray host = address.trimmed().toUtf8();
    if (host.isEmpty() || port < 1 || port > 65535) return {};
    if (host.contains(':') && !host.startsWith('[')) host = '[' + host + ']';
    UrlHandle url(curl_url());
    char* text = nullptr;
    if (!url || curl_url_set(url.get(), CURLUPART_SCHEME, "smtp", 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_HOST, host.constData(), 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_PORT, QByteArray::number(port).constData(), 0) !=
            CURLUE_OK ||
        curl_url_get(url.get(), CURLUPART_URL, &text, 0) != CURLUE_OK)
        return {};
    const QByteArray result(text);
    curl_free(text);
    return result;
}

QByteArray crlfLines(const QString& text) {
    const QByteArray in = text.toUtf8();
    QByteArray out;
    out.reserve(in.size() + in.size() / 16);
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == '\r' || in[i] == '\n') {
            out += "\r\n";
            if (in[i] == '\r' && i + 1 < in.size() && in[i + 1] == '\n') ++i;
        } else {
            out += in[i];
        }
    }
    return out;
}

// RFC 2047 encoded words for a subject that is not plain ASCII, each at most 75 characters
// long and never splitting a UTF-8 sequence.
QByteArray encodedSubject(const QString& subject) {
    const QByteArray utf8 = subject.toUtf8();
    if (std::all_of(utf8.cbegin(), utf8.cend(), [](char c) { return uchar(c) < 0x80; }))
        return utf8;
    QByteArray out;
    for (qsizetype start = 0; start < utf8.size();) {
        qsizetype end = std::min<qsizetype>(start + 45, utf8.size());
        while (end < utf8.size() && (uchar(utf8[end]) & 0xC0) == 0x80) --end;
        if (!out.isEmpty()) out += "\r\n ";
        out += "=?UTF-8?B?" + utf8.mid(start, end - start).toBase64() + "?=";
        start = end;
    }
    return out;
}

QByteArray messageId(const QString& from) {
    QByteArray domain = mailbox(from).section('@', -1).toLatin1();
    domain.removeIf([](char c) { return !std::isalnum(uchar(c)) && c != '.' && c != '-'; });
    if (!mailbox(from).contains('@') || domain.isEmpty()) domain = "localhost";
    return '<' + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + '@' + domain + '>';
}

QByteArray wireMessage(const EmailMessage& message) {
    QByteArray out;
    const auto header = [&out](const char* name, const QByteArray& value) {
        out += name + QByteArrayLiteral(": ") + value + "\r\n";
    };
    header("Date", QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1());
    header("From", message.FromAddress.toUtf8());
    header("To", message.recipients.join(QStringLiteral(", ")).toUtf8());
    header("Subject", encodedSubject(message.Subject));
    header("Message-ID", messageId(message.FromAddress));
    header("MIME-Version", "1.0");
    header("Content-Type", "text/plain; charset=UTF-8");
    header("Content-Transfer-Encoding", "8bit");
    return out + "\r\n" + crlfLines(message.BodyPlainText);
}

// A STARTTLS refusal too: whatever the server said, the mail could not go over TLS.
bool isTlsFailure(CURLcode code) {
    for (CURLcode tls :
         {CURLE_USE_SSL_FAILED, CURLE_SSL_CONNECT_ERROR, CURLE_PEER_FAILED_VERIFICATION,
          CURLE_SSL_CERTPROBLEM, CURLE_SSL_CIPHER, CURLE_SSL_CACERT_BADFILE, CURLE_SSL_ISSUER_ERROR,
          CURLE_SSL_PINNEDPUBKEYNOTMATCH, CURLE_SSL_INVALIDCERTSTATUS, CURLE_SSL_CRL_BADFILE,
          CURLE_SSL_CLIENTCERT})
        if (code == tls) return true;
    return false;
}

// The server's reply to the latest command, put together from the lines curl reports.
struct Reply {
    QByteArray partial;
    QStringList lines;
    bool complete = false;

    void clear() { *this = Reply(); }
    void add(const char* data, size_t size) {
        partial.append(data, qsizetype(size));
        for (qsizetype end; (end = partial.indexOf('\n')) >= 0;) {
            QByteArray line = partial.left(end);
            partial.remove(0, end + 1);
            if (line.endsWith('\r')) line.chop(1);
            if (complete) lines.clear();
            lines.append(QString::fromUtf8(line));
            // The last line of a reply has a space, or nothing, after its code.
            complete = line.size() == 3 || (line.size() > 3 && line[3] == ' ');
        }
    }
    int code() const { return complete ? lines.last().left(3).toInt() : 0; }
};

}  // namespace

// One message on the wire: one curl transfer.
struct SMTPSocket::Transfer {
    SMTPSocket::Exchange* exchange = nullptr;
    EmailMessage message;
    QByteArray payload;
    qsizetype sent = 0;
    EasyHandle easy;
    ListHandle recipients;
    Reply reply;
    bool quitting = false;
    char error[CURL_ERROR_SIZE] = {};
};

// What lives from SendMail to the end of the exchange. The Qt objects are children of the
// socket and go with deleteLater, as the exchange may end inside one of their signals.
struct SMTPSocket::Exchange {
    SMTPSocket& owner;
    // The server and the login, as they were at SendMail.
    QByteArray url;
    bool plain;
    QByteArray username, password;
    std::chrono::milliseconds limit;
    MultiHandle multi{curl_multi_init()};
    std::unique_ptr<Transfer> transfer;
    std::map<curl_socket_t, std::pair<QSocketNotifier*, QSocketNotifier*>> notifiers;
    std::set<curl_socket_t> sockets;  // every socket curl has open
    QTimer* curlTimer = new QTimer(&owner);
    QTimer* watchdog = new QTimer(&owner);
    QElapsedTimer sinceProgress;
    bool stalled = false;

    explicit Exchange(SMTPSocket& socket);
    ~Exchange();
    QString begin(EmailMessage message, bool last);
    std::unique_ptr<Transfer> takeTransfer();
    void watch(curl_socket_t socket, int what);
    void notifier(QSocketNotifier*& slot, curl_socket_t socket, QSocketNotifier::Type type,
                  bool enabled);

    static int onSocket(CURL*, curl_socket_t socket, int what, void* exchange, void*);
    static int onTimer(CURLM*, long milliseconds, void* exchange);
    static int onDebug(CURL*, curl_infotype type, char* data, size_t size, void* transfer);
    static int onProgress(void* exchange, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
    static size_t onRead(char* buffer, size_t size, size_t count, void* transfer);
    static curl_socket_t onOpenSocket(void* exchange, curlsocktype, curl_sockaddr* address);
    static int onCloseSocket(void* exchange, curl_socket_t socket);
};

int SMTPSocket::Exchange::onSocket(CURL*, curl_socket_t socket, int what, void* exchange, void*) {
    static_cast<Exchange*>(exchange)->watch(socket, what);
    return 0;
}

int SMTPSocket::Exchange::onTimer(CURLM*, long milliseconds, void* exchange) {
    QTimer* timer = static_cast<Exchange*>(exchange)->curlTimer;
    if (milliseconds < 0)
        timer->stop();
    else
        timer->start(int(std::min<long>(milliseconds, INT_MAX)));
    return 0;
}

// Every byte to or from the server counts as progress; the reply to the latest command is kept
// for ServerError. Outgoing commands are never kept: AUTH carries the password.
int SMTPSocket::Exchange::onDebug(CURL*, curl_infotype type, char* data, size_t size,
                                  void* transfer) {
    auto* t = static_cast<Transfer*>(transfer);
    if (type == CURLINFO_TEXT) return 0;
    // curl says QUIT after a refusal, before it reports the transfer; that reply must not hide
    // the refusal.
    if (type == CURLINFO_HEADER_OUT) {
        t->quitting = std::string_view(data, size) == "QUIT\r\n";
        if (!t->quitting) t->reply.clear();
    }
    if (type == CURLINFO_HEADER_IN && !t->quitting) t->reply.add(data, size);
    t->exchange->sinceProgress.restart();
    return 0;
}

// curl waits for some replies without returning (the one after the message data, the one to
// QUIT) but calls this about once a second meanwhile; it ends such a wait at the limit.
int SMTPSocket::Exchange::onProgress(void* exchange, curl_off_t, curl_off_t, curl_off_t,
                                     curl_off_t) {
    auto* e = static_cast<Exchange*>(exchange);
    if (e->sinceProgress.elapsed() < e->limit.count()) return 0;
    e->stalled = true;
    return 1;
}

size_t SMTPSocket::Exchange::onRead(char* buffer, size_t size, size_t count, void* transfer) {
    auto* t = static_cast<Transfer*>(transfer);
    const qsizetype n = std::min<qsizetype>(qsizetype(size * count), t->payload.size() - t->sent);
    std::copy_n(t->payload.constData() + t->sent, n, buffer);
    t->sent += n;
    return size_t(n);
}

// The exchange knows its sockets, to cut them when it ends; they are not inherited by the
// programs the scanner starts.
curl_socket_t SMTPSocket::Exchange::onOpenSocket(void* exchange, curlsocktype,
                                                 curl_sockaddr* address) {
    const curl_socket_t socket =
        ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    if (socket != CURL_SOCKET_BAD) static_cast<Exchange*>(exchange)->sockets.insert(socket);
    return socket;
}

int SMTPSocket::Exchange::onCloseSocket(void* exchange, curl_socket_t socket) {
    static_cast<Exchange*>(exchange)->sockets.erase(socket);
    return ::close(socket);
}

SMTPSocket::Exchange::Exchange(SMTPSocket& socket)
    : owner(socket),
      url(serverUrl(socket.Address, socket.Port)),
      plain(socket.TLS == Security::Off ||
            (socket.TLS == Security::Auto && isLoopbackHost(socket.Address))),
      username(socket.Username.toUtf8()),
      password(socket.Password.toUtf8()),
      limit(socket.noProgressLimit_) {
    curl_multi_setopt(multi.get(), CURLMOPT_SOCKETFUNCTION, onSocket);
    curl_multi_setopt(multi.get(), CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi.get(), CURLMOPT_TIMERFUNCTION, onTimer);
    curl_multi_setopt(multi.get(), CURLMOPT_TIMERDATA, this);
    curlTimer->setSingleShot(true);
    QObject::connect(curlTimer, &QTimer::timeout, &owner,
                     [s = &owner] { s->drive(CURL_SOCKET_TIMEOUT, 0); });
    watchdog->setSingleShot(true);
    QObject::connect(watchdog, &QTimer::timeout, &owner, [s = &owner] { s->checkProgress(); });
    sinceProgress.start();
    watchdog->start(limit);
}

SMTPSocket::Exchange::~Exchange() {
    for (auto& [socket, pair] : notifiers) {
        for (QSocketNotifier* n : {pair.first, pair.second}) {
            if (!n) continue;
            n->setEnabled(false);
            n->deleteLater();
        }
    }
    for (QTimer* timer : {curlTimer, watchdog}) {
        timer->stop();
        timer->deleteLater();
    }
    // Whatever is still open is cut first: curl would otherwise end an unfinished message, or
    // say QUIT on a connection left over, and wait for the server's reply without returning.
    for (curl_socket_t socket : sockets) ::shutdown(socket, SHUT_RDWR);
    // curl must not call back into a socket that is ending.
    curl_multi_setopt(multi.get(), CURLMOPT_SOCKETFUNCTION,
                      static_cast<curl_socket_callback>(nullptr));
    curl_multi_setopt(multi.get(), CURLMOPT_TIMERFUNCTION,
                      static_cast<curl_multi_timer_callback>(nullptr));
    takeTransfer();
    multi.reset();
}

QString SMTPSocket::Exchange::begin(EmailMessage message, bool last) {
    auto t = std::make_unique<Transfer>();
    t->exchange = this;
    t->payload = wireMessage(message);
    t->message = std::move(message);
    t->easy.reset(curl_easy_init());
    CURL* easy = t->easy.get();
    if (!easy || !multi) return QStringLiteral("Could not start sending mail.");
    for (const QString& recipient : t->message.recipients) {
        const QByteArray rcpt = '<' + mailbox(recipient).toUtf8() + '>';
        t->recipients.reset(curl_slist_append(t->recipients.release(), rcpt.constData()));
    }
    const QByteArray from = '<' + mailbox(t->message.FromAddress).toUtf8() + '>';

    curl_easy_setopt(easy, CURLOPT_URL, url.constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "smtp");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, onOpenSocket);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, this);
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, onCloseSocket);
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, this);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->error);
    curl_easy_setopt(easy, CURLOPT_USE_SSL, long(plain ? CURLUSESSL_NONE : CURLUSESSL_ALL));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!username.isEmpty()) {
        curl_easy_setopt(easy, CURLOPT_USERNAME, username.constData());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, password.constData());
        curl_easy_setopt(easy, CURLOPT_LOGIN_OPTIONS, "AUTH=PLAIN;AUTH=LOGIN");
    }
    curl_easy_setopt(easy, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(easy, CURLOPT_MAIL_RCPT, t->recipients.get());
    curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(easy, CURLOPT_READFUNCTION, onRead);
    curl_easy_setopt(easy, CURLOPT_READDATA, t.get());
    curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, curl_off_t(t->payload.size()));
    // The last message closes the connection, with QUIT, as soon as it is through.
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, long(last));
    curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, onDebug);
    curl_easy_setopt(easy, CURLOPT_DEBUGDATA, t.get());
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);

    transfer = std::move(t);
    sinceProgress.restart();
    if (curl_multi_add_handle(multi.get(), easy) != CURLM_OK) {
        transfer.reset();
        return QStringLiteral("Could not start sending mail.");
    }
    return {};
}

std::unique_ptr<SMTPSocket::Transfer> SMTPSocket::Exchange::takeTransfer() {
    if (transfer) {
        CURL* easy = transfer->easy.get();
        // Quiet first: verbose without our callback would print the dialogue on stderr.
        curl_easy_setopt(easy, CURLOPT_VERBOSE, 0L);
        curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, static_cast<curl_debug_callback>(nullptr));
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 1L);
        curl_multi_remove_handle(multi.get(), easy);
    }
    return std::move(transfer);
}

void SMTPSocket::Exchange::watch(curl_socket_t socket, int what) {
    auto& [reader, writer] = notifiers[socket];
    const bool remove = what == CURL_POLL_REMOVE;
    notifier(reader, socket, QSocketNotifier::Read,
             what == CURL_POLL_IN || what == CURL_POLL_INOUT);
    notifier(writer, socket, QSocketNotifier::Write,
             what == CURL_POLL_OUT || what == CURL_POLL_INOUT);
    if (!remove) return;
    // curl closes the socket after this; the notifiers may be the ones signalling right now.
    for (QSocketNotifier* n : {reader, writer}) {
        if (n) n->deleteLater();
    }
    notifiers.erase(socket);
}

void SMTPSocket::Exchange::notifier(QSocketNotifier*& slot, curl_socket_t socket,
                                    QSocketNotifier::Type type, bool enabled) {
    if (!slot && !enabled) return;
    if (!slot) {
        slot = new QSocketNotifier(socket, type, &owner);
        const int events = type == QSocketNotifier::Read ? CURL_CSELECT_IN : CURL_CSELECT_OUT;
        QObject::connect(slot, &QSocketNotifier::activated, &owner,
                         [s = &owner, socket, events] { s->drive(socket, events); });
    }
    slot->setEnabled(enabled);
}

SMTPSocket::SMTPSocket(QObject* parent) : QObject(parent) {
    [[maybe_unused]] static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
}

SMTPSocket::~SMTPSocket() {
    exchange_.reset();
}

void SMTPSocket::SendMail() {
    if (exchange_) return;  // messages queued meanwhile go out in this exchange
    exchange_ = std::make_unique<Exchange>(*this);
    // Events come from the event loop, never from inside SendMail.
    QTimer::singleShot(0, this, [this] { start(); });
}

bool SMTPSocket::IsSending() const {
    return exchange_ != nullptr;
}

void SMTPSocket::releaseWhenDone() {
    releaseWhenDone_ = true;
    if (!exchange_) deleteLater();
}

void SMTPSocket::start() {
    if (!exchange_) return;
    if (exchange_->url.isEmpty())
        return end(QStringLiteral("Could not send mail: the mail server %1:%2 is not a valid "
                                  "address.")
                       .arg(Address)
                       .arg(Port));
    sendNext();
}

void SMTPSocket::sendNext() {
    while (!Messages.isEmpty()) {
        EmailMessage message = Messages.takeFirst();
        if (const QString refusal = refusalOf(message); !refusal.isEmpty()) {
            QPointer<SMTPSocket> alive(this);
            Event_Error(refusal);
            if (!alive || !exchange_) return;
            continue;
        }
        const bool last =
            std::none_of(Messages.cbegin(), Messages.cend(),
                         [](const EmailMessage& m) { return refusalOf(m).isEmpty(); });
        const QString problem = exchange_->begin(std::move(message), last);
        if (!problem.isEmpty()) end(problem);
        return;
    }
    end({});
}

void SMTPSocket::drive(int socket, int events) {
    if (!exchange_) return;
    int running = 0;
    curl_multi_socket_action(exchange_->multi.get(), socket, events, &running);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(exchange_->multi.get(), &queued)) {
        if (message->msg == CURLMSG_DONE) return finishTransfer(message->data.result);
    }
}

void SMTPSocket::finishTransfer(int result) {
    const std::unique_ptr<Transfer> t = exchange_->takeTransfer();
    if (!t) return;
    const auto code = CURLcode(result);
    QPointer<SMTPSocket> alive(this);
    if (code == CURLE_OK) {
        Event_MessageSent(t->message);
        if (alive && exchange_) sendNext();
        return;
    }
    if (code == CURLE_OPERATION_TIMEDOUT) exchange_->stalled = true;
    if (exchange_->stalled) return checkProgress();
    if (!isTlsFailure(code) && t->reply.code() >= 400) {
        Event_ServerError(t->reply.code(), t->reply.lines.join('\n'), t->message);
        if (alive && exchange_) sendNext();
        return;
    }
    const QString detail = t->error[0] ? QString::fromUtf8(t->error) : curl_easy_strerror(code);
    end(QStringLiteral("Could not send mail through %1:%2: %3").arg(Address).arg(Port).arg(detail));
}

void SMTPSocket::checkProgress() {
    if (!exchange_) return;
    const std::chrono::milliseconds idle(exchange_->sinceProgress.elapsed());
    if (!exchange_->stalled && idle < exchange_->limit) {
        exchange_->watchdog->start(exchange_->limit - idle);
        return;
    }
    end(QStringLiteral("Could not send mail through %1:%2: no progress for %3 s.")
            .arg(Address)
            .arg(Port)
            .arg(double(exchange_->limit.count()) / 1000.0));
}

void SMTPSocket::end(const QString& error) {
    exchange_.reset();
    QPointer<SMTPSocket> alive(this);
    if (error.isEmpty())
        Event_MailSent();
    else
        Event_Error(error);
    if (alive && releaseWhenDone_ && !exchange_) deleteLater();
}

}  // namespace platform
