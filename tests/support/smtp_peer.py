#!/usr/bin/python3
"""The tests' SMTP peer on loopback, run by Debian's python3 (python3-aiosmtpd).

Three listeners on free ports: plain (no STARTTLS offered), STARTTLS required, and implicit TLS.
Each takes AUTH LOGIN (and PLAIN) for the one user of the run, refuses recipients whose address
begins with "refused", and delivers to a Maildir with the envelope in added headers; for a recipient
whose address begins with "vanish" it drops the connection once the mail is delivered, before its
answer to the data.

Usage: smtp_peer.py <maildir> <ports-file> <user> <password-file> <cert> <key>
The ports file gets "plain starttls tls" once all three listen.
"""
import asyncio
import mailbox
import os
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def main():
    maildir_path, ports_file, user, password_file, cert, key = sys.argv[1:7]
    with open(password_file, encoding="utf-8") as f:
        password = f.read().strip()
    box = mailbox.Maildir(maildir_path, create=True)

    class Handler:
        async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
            if address.lower().startswith("refused"):
                return "550 5.1.1 Recipient refused"
            envelope.rcpt_tos.append(address)
            return "250 OK"

        async def handle_DATA(self, server, session, envelope):
            head = ("X-Envelope-From: %s\r\nX-Envelope-To: %s\r\n"
                    % (envelope.mail_from, ", ".join(envelope.rcpt_tos))).encode()
            box.add(head + envelope.original_content)
            if any(r.lower().startswith("vanish") for r in envelope.rcpt_tos):
                # Took the mail, then the connection drops before the answer goes out.
                server.transport.abort()
            return "250 Message accepted"

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword)
              and auth_data.login.decode() == user
              and auth_data.password.decode() == password)
        # handled=False: the server answers the refusal itself.
        return AuthResult(success=ok, handled=False)

    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(cert, key)

    def factory(**kwargs):
        return lambda: SMTP(Handler(), hostname="localhost", authenticator=authenticator,
                            auth_required=True, **kwargs)

    async def serve():
        loop = asyncio.get_running_loop()
        plain = await loop.create_server(factory(auth_require_tls=False), "127.0.0.1", 0)
        starttls = await loop.create_server(
            factory(tls_context=context, require_starttls=True), "127.0.0.1", 0)
        implicit = await loop.create_server(factory(auth_require_tls=False), "127.0.0.1", 0,
                                            ssl=context)
        ports = [s.sockets[0].getsockname()[1] for s in (plain, starttls, implicit)]
        tmp = ports_file + ".tmp"
        with open(tmp, "w", encoding="utf-8") as f:
            f.write(" ".join(str(p) for p in ports) + "\n")
        os.replace(tmp, ports_file)
        await asyncio.Event().wait()

    asyncio.run(serve())


if __name__ == "__main__":
    main()
