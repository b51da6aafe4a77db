#!/usr/bin/python3
"""An SMTP server for the tests, on 127.0.0.1 and a free port.

Prints the port on its first line of standard output, then serves until its standard input
reaches end of file (the parent closed it or died) or --lifetime seconds have passed.
Every connection, login attempt, end of a message's data, received message and QUIT is appended
to the --record file as one JSON object per line, written before the server answers, so a client
that got its reply can read the record at once. Passwords are never recorded.

Modes:
  accept            take every message
  refuse-login      answer every AUTH with 535
  refuse-recipient  answer RCPT TO:<--refused> with 550, take the others
  refuse-data       answer the end of every message's data with 554
  silent            accept TCP connections and never say a word
  silent-after-data take the message's data and never answer it
With --hold-reply SECONDS the server takes a message's data and waits that long before it
answers (in accept mode), like a slow server.
With --tls starttls the server offers STARTTLS; with --tls implicit it speaks TLS from the first
byte, as on port 465. Either way its certificate is signed by a CA made for this server alone,
written to ca.pem beside the --record file: only a client told to trust that file trusts it.
Each login and message record says whether the connection was under TLS.
"""

import argparse
import asyncio
import base64
import email
import email.policy
import json
import logging
import os
import secrets
import ssl
import subprocess
import sys
import threading
import warnings

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

HOSTNAME = "smtp-test.localhost"  # given, so the server never asks DNS for its own name

def make_certificates(folder, host):
    """A test CA (ca.pem, for the client to trust) and a server certificate it signed for
    localhost, 127.0.0.1 and the server's own address, made fresh for this server alone."""
    def openssl(*args):
        subprocess.run(["openssl", *args], cwd=folder, check=True, capture_output=True)

    curve = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    openssl("req", "-x509", *curve, "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
            "-subj", "/CN=TARQ test CA", "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    openssl("req", *curve, "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=localhost")
    with open(os.path.join(folder, "server.ext"), "w", encoding="ascii") as ext:
        ext.write("subjectAltName=DNS:localhost,IP:127.0.0.1,IP:%s\n" % host
                  + "basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n")
    openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
            "-set_serial", str(secrets.randbits(63)), "-days", "2", "-extfile", "server.ext",
            "-out", "server.pem")
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(os.path.join(folder, "server.pem"), os.path.join(folder, "server.key"))
    return context


class Recorder:
    def __init__(self, path):
        self._file = open(path, "a", encoding="utf-8")

    def write(self, record):
        self._file.write(json.dumps(record) + "\n")
        self._file.flush()


def parsed_headers(raw):
    """The headers as an independent parser reads them: encoded words decoded, the Date as an
    ISO 8601 time (empty when it does not parse)."""
    message = email.message_from_bytes(raw, policy=email.policy.default)
    names = ["From", "To", "Subject", "Message-ID", "MIME-Version", "Content-Type",
             "Content-Transfer-Encoding"]
    headers = {name: str(message[name]) for name in names if message[name] is not None}
    date = message["Date"]
    headers["Date"] = date.datetime.isoformat() if date is not None and date.datetime else ""
    return headers


def under_tls(server):
    return server.transport.get_extra_info("ssl_object") is not None


class Handler:
    def __init__(self, args, recorder):
        self.args = args
        self.recorder = recorder

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if self.args.mode == "refuse-recipient" and address.lower() == self.args.refused.lower():
            return "550 5.1.1 <%s>: Recipient address rejected: no such user" % address
        envelope.rcpt_tos.append(address)
        return "250 2.1.5 OK"

    async def handle_DATA(self, server, session, envelope):
        # Also when no answer follows (silent-after-data): the client is then waiting for it.
        self.recorder.write({"event": "data"})
        if self.args.mode == "refuse-data":
            return "554 5.6.0 Message refused: content rejected"
        if self.args.mode == "silent-after-data":
            await asyncio.Event().wait()
        if self.args.hold_reply > 0:
            await asyncio.sleep(self.args.hold_reply)
        raw = envelope.original_content
        self.recorder.write({
            "event": "message",
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "data": base64.b64encode(raw).decode("ascii"),
            "headers": parsed_headers(raw),
            "tls": under_tls(server),
        })
        return "250 2.0.0 OK: queued"


    async def handle_QUIT(self, server, session, envelope):
        self.recorder.write({"event": "quit"})
        return "221 Bye"


class RecordingSMTP(SMTP):
    recorder = None

    def connection_made(self, transport):
        self.recorder.write({"event": "connect"})
        super().connection_made(transport)


class SilentProtocol(asyncio.Protocol):
    """Takes the connection and keeps quiet, like a server that hangs."""

    def __init__(self, recorder):
        self.recorder = recorder

    def connection_made(self, transport):
        self.transport = transport
        self.recorder.write({"event": "connect"})


def make_authenticator(args, recorder):
    def authenticate(server, session, envelope, mechanism, auth_data):
        accepted = (args.mode != "refuse-login" and isinstance(auth_data, LoginPassword)
                    and auth_data.login == args.user.encode()
                    and auth_data.password == args.password.encode())
        login = auth_data.login.decode("utf-8", "replace") \
            if isinstance(auth_data, LoginPassword) else ""
        recorder.write({"event": "auth", "mechanism": mechanism, "login": login,
                        "accepted": accepted, "tls": under_tls(server)})
        # Not handled: aiosmtpd then answers a refusal with 535 itself.
        return AuthResult(success=accepted, handled=False)
    return authenticate


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--record", required=True, help="file for the JSON lines")
    parser.add_argument("--mode", default="accept",
                        choices=["accept", "refuse-login", "refuse-recipient", "refuse-data",
                                 "silent", "silent-after-data"])
    parser.add_argument("--user", default="", help="login; when set, AUTH is required")
    parser.add_argument("--password", default="")
    parser.add_argument("--mechanisms", default="PLAIN,LOGIN", help="AUTH mechanisms offered")
    parser.add_argument("--refused", default="", help="the recipient refuse-recipient refuses")
    parser.add_argument("--hold-reply", type=float, default=0,
                        help="seconds to wait before answering a message's data")
    parser.add_argument("--tls", default="none", choices=["none", "starttls", "implicit"])
    parser.add_argument("--host", default="127.0.0.1", help="a loopback address to listen on")
    parser.add_argument("--port", type=int, default=0, help="0: a free port")
    parser.add_argument("--lifetime", type=float, default=120, help="seconds before giving up")
    args = parser.parse_args()

    # aiosmtpd's own log and its warning about AUTH without TLS would only clutter test output.
    logging.disable(logging.CRITICAL)
    warnings.simplefilter("ignore")
    recorder = Recorder(args.record)
    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)

    tls = make_certificates(os.path.dirname(os.path.abspath(args.record)), args.host) \
        if args.tls != "none" else None
    if args.mode == "silent":
        def factory():
            return SilentProtocol(recorder)
    else:
        offered = {m.strip().upper() for m in args.mechanisms.split(",") if m.strip()}
        excluded = [m for m in ("PLAIN", "LOGIN") if m not in offered]
        RecordingSMTP.recorder = recorder

        def factory():
            return RecordingSMTP(Handler(args, recorder), hostname=HOSTNAME, loop=loop,
                                 authenticator=make_authenticator(args, recorder),
                                 auth_required=bool(args.user), auth_require_tls=False,
                                 auth_exclude_mechanism=excluded,
                                 tls_context=tls if args.tls == "starttls" else None)

    try:
        server = loop.run_until_complete(loop.create_server(
            factory, host=args.host, port=args.port,
            ssl=tls if args.tls == "implicit" else None))
    except OSError as error:
        print("cannot listen on %s:%d: %s" % (args.host, args.port, error), file=sys.stderr)
        sys.exit(2)
    print(server.sockets[0].getsockname()[1], flush=True)

    stop = asyncio.Event()

    def wait_for_parent():
        # End of file on stdin: the parent closed its end or is gone.
        while sys.stdin.buffer.read1(4096):
            pass
        loop.call_soon_threadsafe(stop.set)

    threading.Thread(target=wait_for_parent, daemon=True).start()
    loop.call_later(args.lifetime, stop.set)
    loop.run_until_complete(stop.wait())
    server.close()
    # Hanging connections (silent mode) must not keep the process alive.
    os._exit(0)


if __name__ == "__main__":
    main()
