#!/usr/bin/python3
"""A real SMTP server for Halvex's tests and benchmarks: aiosmtpd listening on
127.0.0.1:PORT. Each message it takes is written to DIR as N.eml (the message
as delivered, the dots of the dialogue taken away again) and N.env (the
envelope: "MAIL FROM:" and one "RCPT TO:" line per recipient); DIR "-" keeps
nothing.

    smtp_sink.py PORT DIR
"""
import asyncio
import os
import sys

from aiosmtpd.smtp import SMTP


class Sink:
    def __init__(self, directory):
        self.directory = None if directory == "-" else directory
        self.count = 0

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
            self._write("%d.env" % self.count, envelope_text.encode())
            self._write("%d.eml" % self.count, envelope.original_content)
        return "250 Message accepted for delivery"


async def main(port, directory):
    handler = Sink(directory)
    loop = asyncio.get_running_loop()
    server = await loop.create_server(lambda: SMTP(handler, data_size_limit=64 * 1024 * 1024), "127.0.0.1", port)
    async with server:
        await server.serve_forever()


if __name__ == "__main__":
    asyncio.run(main(int(sys.argv[1]), sys.argv[2]))
