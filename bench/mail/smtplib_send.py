#!/usr/bin/python3
"""The peer of the mail benchmark: Python's smtplib sends the same message to
the same server as halvex-cli mail does (the same header lines, the body
file's lines ended by CR LF, the empty line Halvex adds before the end).

    smtplib_send.py HOST PORT FROM TO BODYFILE [CAFILE USER PASSWORD]

With CAFILE, USER and PASSWORD it encrypts with STARTTLS (trusting CAFILE)
and signs in first, as halvex-cli does with SMTPUser set.
"""
import smtplib
import ssl
import sys

host, port, sender, to, body_file = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5]
secure = sys.argv[6:9]
with open(body_file, "rb") as f:
    body = f.read()
head = (
    "From:     Halvex by Tolvane <%s>\r\n"
    "To:        <%s>\r\n"
    "Subject:  Halvex Report\r\n"
    "Mime-Version: 1.0\r\n"
    "Content-Type: text/plain; charset=\"us-ascii\"\r\n"
    "Content-Transfer-Encoding: 7bit\r\n"
    "\r\n" % (sender, to)
).encode()
message = head + body.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n") + b"\r\n"
with smtplib.SMTP(host, port) as smtp:
    if secure:
        smtp.ehlo()
        smtp.starttls(context=ssl.create_default_context(cafile=secure[0]))
        smtp.ehlo()
        smtp.login(secure[1], secure[2])
    else:
        smtp.helo()
    smtp.sendmail(sender, [to], message)
