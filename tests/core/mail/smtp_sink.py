#!/usr/bin/python3
"""A real SMTP server for Halvex's tests and benchmarks: aiosmtpd listening on
127.0.0.1:PORT. Each message it takes is written to DIR as N.eml (the message
as delivered, the dots of the dialogue taken away again) and N.env (the
envelope: "MAIL FROM:" and one "RCPT TO:" line per recipient, then "TLS" when
the message came over an encrypted connection and "AUTH:NAME" when the client
signed in); DIR "-" keeps nothing.

    smtp_sink.py PORT DIR [--starttls CERT KEY] [--implicit PORT2]
                          [--user NAME --password WORD] [--refuse-auth]
                          [--login-only] [--no-auth]

  --starttls CERT KEY  offer STARTTLS with this certificate chain and key, and
                       take no mail before it
  --implicit PORT2     also listen on 127.0.0.1:PORT2, encrypted from the first
                       byte (needs --starttls for the certificate)
  --user, --password   offer AUTH (over encrypted connections only) and accept
                       this account alone
  --refuse-auth        offer AUTH but refuse every method
  --login-only         offer AUTH LOGIN but not AUTH PLAIN
  --no-auth            never offer AUTH
"""
import asyncio
import os
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult


class Sink:
    def __init__(self, directory, refuse_auth, no_auth):
        self.directory = None if directory == "-" else directory
        self.count = 0
        if refuse_auth:
            self.handle_AUTH = self._refuse
        if no_auth:
            self.handle_EHLO = self._ehlo_without_auth

    async def _ehlo_without_auth(self, server, session, envelope, hostname, responses):
        session.host_name = hostname
        return [r for r in responses if not r.startswith("250-AUTH")]

    async def _refuse(self, server, session, envelope, args):
        return "504 5.5.4 Unrecognized authentication type"

    def _write(self, name, data):
        # Whole files only: a reader never sees half of one.
        path = os.path.join(self.directory, name)
        with open(path + ".part", "wb") as f:
            f.write(data)
        os.rename(path + ".part", path)

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        if self.directory:
            envelope_text = "MAIL FROM:" + envelope.mail_from + "\n"
            envelope_text += "".join("RCPT TO:" + r + "\n" for r in envelope.rcpt_tos)
            if session.ssl is not None or server.transport.get_extra_info("ssl_object") is not None:
                envelope_text += "TLS\n"
            if session.authenticated:
                envelope_text += "AUTH:" + session.login_data.decode() + "\n"
            self._write("%d.env" % self.count, envelope_text.encode())
            self._write("%d.eml" % self.count, envelope.original_content)
        return "250 Message accepted for delivery"


def options(argv):
    o = {"starttls": None, "implicit": None, "user": None, "password": None, "refuse_auth": False,
         "login_only": False, "no_auth": False}
    i = 0
    while i < len(argv):
        a = argv[i]
        if a == "--starttls":
            o["starttls"] = (argv[i + 1], argv[i + 2])
            i += 3
        elif a in ("--implicit", "--user", "--password"):
            o[a[2:]] = argv[i + 1]
            i += 2
        elif a in ("--refuse-auth", "--login-only", "--no-auth"):
            o[a[2:].replace("-", "_")] = True
            i += 1
        else:
            sys.exit("smtp_sink.py: unknown option " + a)
    return o


async def main(port, directory, o):
    handler = Sink(directory, o["refuse_auth"], o["no_auth"])
    loop = asyncio.get_running_loop()
    context = None
    if o["starttls"]:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(*o["starttls"])

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = auth_data.login == o["user"].encode() and auth_data.password == o["password"].encode()
        return AuthResult(success=ok, handled=False, auth_data=auth_data)

    def smtp(implicit):
        kwargs = {"data_size_limit": 64 * 1024 * 1024}
        if context and not implicit:
            kwargs.update(tls_context=context, require_starttls=True)
        if o["user"] or o["refuse_auth"]:
            if o["user"]:
                kwargs["authenticator"] = authenticator
            else:
                kwargs["authenticator"] = lambda *a: AuthResult(success=False, handled=False)
            # An implicit listener is encrypted from the start.
            kwargs["auth_require_tls"] = not implicit
            if o["login_only"]:
                kwargs["auth_exclude_mechanism"] = ["PLAIN"]
        return SMTP(handler, **kwargs)

    servers = []
    if o["implicit"]:
        servers.append(await loop.create_server(lambda: smtp(True), "127.0.0.1", int(o["implicit"]), ssl=context))
    # The main port last: once it answers, every listener does.
    servers.append(await loop.create_server(lambda: smtp(False), "127.0.0.1", port))
    await asyncio.gather(*(s.serve_forever() for s in servers))


if __name__ == "__main__":
    asyncio.run(main(int(sys.argv[1]), sys.argv[2], options(sys.argv[3:])))
