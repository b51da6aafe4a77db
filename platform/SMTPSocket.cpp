// The SMTP client on libcurl, with the dialogue on a worker thread: curl waits for some replies
// (the one after the message data, the one to QUIT) without returning, and a server that stalls
// there must not stall the main loop. The main thread keeps the queue and raises every event; it
// hands the worker one message at a time, and the worker reports how it went as a queued call.
//
// The socket and its worker share the Exchange. Stopping it (the exchange is over, or the socket
// is destroyed) never waits: events stop reaching the socket, the connection is shut down, and
// the detached worker winds down by itself. Workers still running when the application object
// goes are stopped the same way and given a moment, so none is inside curl or the TLS library
// while the process tears them down.
#include "platform/SMTPSocket.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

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
using ListHandle = std::unique_ptr<curl_slist, Deleter<curl_slist_free_all>>;
using UrlHandle = std::unique_ptr<CURLU, Deleter<curl_url_cleanup>>;
using Clock = std::chrono::steady_clock;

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

// On this port a server speaks TLS from the first byte (RFC 8314).
constexpr int kImplicitTlsPort = 465;

// scheme://host:port, or empty when curl finds the host name or the port malformed.
QByteArray serverUrl(const char* scheme, const QString& address, int port) {
    QByteArray host = address.trimmed().toUtf8();
    if (host.isEmpty() || port < 1 || port > 65535) return {};
    if (host.contains(':') && !host.startsWith('[')) host = '[' + host + ']';
    UrlHandle url(curl_url());
    char* text = nullptr;
    if (!url || curl_url_set(url.get(), CURLUPART_SCHEME, scheme, 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_HOST, host.constData(), 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_PORT, QByteArray::number(port).constData(), 0) !=
            CURLUE_OK ||
        curl_url_get(url.get(), CURLUPART_URL, &text, 0) != CURLUE_OK)
        return {};
    const QByteArray result(text);
    curl_free(text);
    return result;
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

// How one message went, as the worker tells the main thread.
struct SMTPSocket::Outcome {
    CURLcode code = CURLE_OK;
    bool stalled = false;  // no progress within the limit
    int replyCode = 0;     // the server's reply to the latest command, when it finished one
    QString reply;
    QString detail;  // curl's account of a failure
};

struct SMTPSocket::Exchange : std::enable_shared_from_this<Exchange> {
    struct Transfer {
        email::Envelope envelope;
        bool last = false;  // close the connection, with QUIT, as soon as it is through
    };

    // The server and the login, as they were at SendMail.
    const bool implicitTls;
    const QByteArray url;
    const bool plain;
    const QByteArray caFile;
    const QByteArray username, password;
    const std::chrono::milliseconds limit;
    EmailMessage current;  // the main thread's: the message on the wire
    bool started = false;  // the main thread's: the worker runs

    // Between the two threads, under the mutex.
    std::mutex mutex;
    std::condition_variable wake;
    SMTPSocket* owner;  // null once stopped
    std::optional<Transfer> next;
    std::set<curl_socket_t> sockets;  // every socket curl has open, to cut them
    std::atomic<bool> stopped = false;

    // The worker's alone.
    EasyHandle easy;
    ListHandle recipients;
    QByteArray data;
    qsizetype sent = 0;
    Reply reply;
    bool quitting = false;
    bool stalled = false;
    Clock::time_point lastProgress;
    char error[CURL_ERROR_SIZE] = {};

    // The workers still running; never destroyed, as a detached worker may outlive static
    // destruction.
    struct Workers {
        std::mutex mutex;
        std::condition_variable none;
        std::set<Exchange*> running;
    };
    static inline Workers& workers = *new Workers;

    explicit Exchange(SMTPSocket& socket)
        : implicitTls(socket.Port == kImplicitTlsPort && socket.TLS != Security::Off),
          url(serverUrl(implicitTls ? "smtps" : "smtp", socket.Address, socket.Port)),
          plain(!implicitTls && (socket.TLS == Security::Off ||
                                 (socket.TLS == Security::Auto && isLoopbackHost(socket.Address)))),
          caFile(QFile::encodeName(socket.caFile_)),
          username(socket.Username.toUtf8()),
          password(socket.Password.toUtf8()),
          limit(socket.noProgressLimit_),
          owner(&socket) {}

    // Main thread: the worker takes it at once, or as soon as it has reported the one before.
    QString hand(Transfer transfer) {
        {
            std::lock_guard lock(mutex);
            next = std::move(transfer);
        }
        wake.notify_one();
        if (started) return {};
        try {
            std::lock_guard lock(workers.mutex);
            std::thread([self = shared_from_this()] { self->run(); }).detach();
            workers.running.insert(this);
            started = true;
        } catch (const std::system_error&) {
            return QStringLiteral("Could not start sending mail.");
        }
        return {};
    }

    // Any thread; returns at once. The worker finds the connection gone rather than waiting on it.
    void stop() {
        {
            std::lock_guard lock(mutex);
            owner = nullptr;
            stopped = true;  // from now on no socket opens
        }
        wake.notify_all();
        cutSockets();
    }

    // Shut down, not closed: curl closes them, and until then their numbers stay its own.
    void cutSockets() {
        std::lock_guard lock(mutex);
        for (curl_socket_t socket : sockets) ::shutdown(socket, SHUT_RDWR);
    }

    // As the application object goes.
    static void stopAll() {
        std::unique_lock lock(workers.mutex);
        for (Exchange* exchange : workers.running) exchange->stop();
        workers.none.wait_for(lock, std::chrono::seconds(1),
                              [] { return workers.running.empty(); });
    }

    void run() {
        setUp();
        for (;;) {
            std::optional<Transfer> transfer;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return stopped || next; });
                if (stopped) break;
                transfer.swap(next);
            }
            report(perform(*transfer));
        }
        // A connection left over is cut first: curl would say QUIT on it and wait for the reply.
        cutSockets();
        // Quiet first: whatever curl still says as it closes must not reach stderr.
        if (easy) curl_easy_setopt(easy.get(), CURLOPT_VERBOSE, 0L);
        easy.reset();
        {
            std::lock_guard lock(workers.mutex);
            workers.running.erase(this);
        }
        workers.none.notify_all();
    }

    // One easy handle for the whole exchange: its connection goes from one message to the next.
    void setUp() {
        easy.reset(curl_easy_init());
        CURL* e = easy.get();
        if (!e) return;
        curl_easy_setopt(e, CURLOPT_URL, url.constData());
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_OPENSOCKETFUNCTION, onOpenSocket);
        curl_easy_setopt(e, CURLOPT_OPENSOCKETDATA, this);
        curl_easy_setopt(e, CURLOPT_CLOSESOCKETFUNCTION, onCloseSocket);
        curl_easy_setopt(e, CURLOPT_CLOSESOCKETDATA, this);
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, error);
        curl_easy_setopt(e, CURLOPT_USE_SSL, long(plain ? CURLUSESSL_NONE : CURLUSESSL_ALL));
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!caFile.isEmpty()) curl_easy_setopt(e, CURLOPT_CAINFO, caFile.constData());
        if (!username.isEmpty()) {
            curl_easy_setopt(e, CURLOPT_USERNAME, username.constData());
            curl_easy_setopt(e, CURLOPT_PASSWORD, password.constData());
            curl_easy_setopt(e, CURLOPT_LOGIN_OPTIONS, "AUTH=PLAIN;AUTH=LOGIN");
        }
        curl_easy_setopt(e, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(e, CURLOPT_READFUNCTION, onRead);
        curl_easy_setopt(e, CURLOPT_READDATA, this);
        curl_easy_setopt(e, CURLOPT_VERBOSE, 1L);
        curl_easy_setopt(e, CURLOPT_DEBUGFUNCTION, onDebug);
        curl_easy_setopt(e, CURLOPT_DEBUGDATA, this);
        curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, onProgress);
        curl_easy_setopt(e, CURLOPT_XFERINFODATA, this);
    }

    Outcome perform(const Transfer& transfer) {
        if (!easy) return {CURLE_FAILED_INIT, false, 0, {}, curl_easy_strerror(CURLE_FAILED_INIT)};
        CURL* e = easy.get();
        ListHandle list;
        for (const QByteArray& recipient : transfer.envelope.recipients)
            list.reset(curl_slist_append(list.release(), recipient.constData()));
        curl_easy_setopt(e, CURLOPT_MAIL_FROM, transfer.envelope.from.constData());
        curl_easy_setopt(e, CURLOPT_MAIL_RCPT, list.get());
        recipients = std::move(list);
        curl_easy_setopt(e, CURLOPT_INFILESIZE_LARGE, curl_off_t(transfer.envelope.data.size()));
        curl_easy_setopt(e, CURLOPT_FORBID_REUSE, long(transfer.last));
        data = transfer.envelope.data;
        sent = 0;
        reply.clear();
        quitting = stalled = false;
        error[0] = 0;
        lastProgress = Clock::now();

        const CURLcode code = curl_easy_perform(e);
        return {code, stalled || code == CURLE_OPERATION_TIMEDOUT, reply.code(),
                reply.lines.join('\n'),
                error[0] ? QString::fromUtf8(error) : QString::fromUtf8(curl_easy_strerror(code))};
    }

    // To the main loop; nothing once the socket is gone or the exchange is over.
    void report(const Outcome& outcome) {
        std::lock_guard lock(mutex);
        if (!owner) return;
        QMetaObject::invokeMethod(
            owner,
            [socket = owner, self = shared_from_this(), outcome] {
                if (socket->exchange_ == self) socket->finishTransfer(outcome);
            },
            Qt::QueuedConnection);
    }

    // Every byte to or from the server counts as progress; the reply to the latest command is
    // kept for ServerError. Outgoing commands are never kept: AUTH carries the password.
    static int onDebug(CURL*, curl_infotype type, char* text, size_t size, void* exchange) {
        auto* e = static_cast<Exchange*>(exchange);
        if (type == CURLINFO_TEXT) return 0;
        // curl says QUIT after a refusal, before it reports the transfer; that reply must not
        // hide the refusal.
        if (type == CURLINFO_HEADER_OUT) {
            e->quitting = std::string_view(text, size) == "QUIT\r\n";
            if (!e->quitting) e->reply.clear();
        }
        if (type == CURLINFO_HEADER_IN && !e->quitting) e->reply.add(text, size);
        e->lastProgress = Clock::now();
        return 0;
    }

    // curl calls this about once a second or more often, also while it waits for a reply
    // without returning; it ends the transfer within a second of the limit, or of a stop.
    static int onProgress(void* exchange, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        auto* e = static_cast<Exchange*>(exchange);
        if (e->stopped || e->stalled) return 1;
        if (Clock::now() - e->lastProgress < e->limit) return 0;
        e->stalled = true;
        // Cut now: curl would say QUIT on the stalled connection and wait for the reply, and
        // saying it counts as progress.
        e->cutSockets();
        return 1;
    }

    static size_t onRead(char* buffer, size_t size, size_t count, void* exchange) {
        auto* e = static_cast<Exchange*>(exchange);
        const qsizetype n = std::min<qsizetype>(qsizetype(size * count), e->data.size() - e->sent);
        std::copy_n(e->data.constData() + e->sent, n, buffer);
        e->sent += n;
        return size_t(n);
    }

    // The exchange knows its sockets, to cut them when it stops; they are not inherited by the
    // programs the scanner starts. A stopped exchange opens none.
    static curl_socket_t onOpenSocket(void* exchange, curlsocktype, curl_sockaddr* address) {
        auto* e = static_cast<Exchange*>(exchange);
        std::lock_guard lock(e->mutex);
        if (e->stopped) return CURL_SOCKET_BAD;
        const curl_socket_t socket =
            ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
        if (socket != CURL_SOCKET_BAD) e->sockets.insert(socket);
        return socket;
    }

    static int onCloseSocket(void* exchange, curl_socket_t socket) {
        auto* e = static_cast<Exchange*>(exchange);
        std::lock_guard lock(e->mutex);
        e->sockets.erase(socket);
        return ::close(socket);
    }
};

SMTPSocket::SMTPSocket(QObject* parent) : QObject(parent) {
    [[maybe_unused]] static const bool initialised = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        qAddPostRoutine(&Exchange::stopAll);
        return true;
    }();
}

SMTPSocket::~SMTPSocket() {
    if (exchange_) exchange_->stop();
}

void SMTPSocket::SendMail() {
    if (exchange_) return;  // messages queued meanwhile go out in this exchange
    exchange_ = std::make_shared<Exchange>(*this);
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
        if (const QString refusal = email::refusalOf(message); !refusal.isEmpty()) {
            QPointer<SMTPSocket> alive(this);
            Event_Error(refusal);
            if (!alive || !exchange_) return;
            continue;
        }
        const bool last =
            std::none_of(Messages.cbegin(), Messages.cend(),
                         [](const EmailMessage& m) { return email::refusalOf(m).isEmpty(); });
        Exchange::Transfer transfer{email::envelopeOf(message), last};
        exchange_->current = std::move(message);
        if (const QString problem = exchange_->hand(std::move(transfer)); !problem.isEmpty())
            end(problem);
        return;
    }
    end({});
}

void SMTPSocket::finishTransfer(const Outcome& outcome) {
    const EmailMessage message = std::move(exchange_->current);
    QPointer<SMTPSocket> alive(this);
    if (outcome.code == CURLE_OK) {
        Event_MessageSent(message);
        if (alive && exchange_) sendNext();
        return;
    }
    const QString server = QStringLiteral("%1:%2").arg(Address).arg(Port);
    if (outcome.stalled)
        return end(QStringLiteral("Could not send mail through %1: no progress for %2 s.")
                       .arg(server)
                       .arg(double(exchange_->limit.count()) / 1000.0));
    if (!isTlsFailure(outcome.code) && outcome.replyCode >= 400) {
        Event_ServerError(outcome.replyCode, outcome.reply, message);
        if (alive && exchange_) sendNext();
        return;
    }
    end(QStringLiteral("Could not send mail through %1: %2").arg(server, outcome.detail));
}

void SMTPSocket::end(const QString& error) {
    if (const auto exchange = std::exchange(exchange_, nullptr)) exchange->stop();
    QPointer<SMTPSocket> alive(this);
    if (error.isEmpty())
        Event_MailSent();
    else
        Event_Error(error);
    if (alive && releaseWhenDone_ && !exchange_) deleteLater();
}

}  // namespace platform
