#!/usr/bin/python3
"""An invitation in the real program on a private desktop: a letter in the shape another
mail program sends (the calendar file as a text/calendar part of multipart/alternative,
a Windows zone name) lands on loopback Dovecot, syncs without its bytes, shows its card in
the letter window once the file is fetched from the server, and the answer leaves through
aiosmtpd to the organiser alone. A second invitation defines its own zone to repeat every
minute from 1601: its card is drawn all the same and the window keeps answering.
Run me inside tests/servers/with-keyring (it gives the session bus and the keyring).

usage: calendar_e2e.py PROGRAM OUTDIR SQL-BRIDGE
"""
import base64
import email
import email.policy
import sys
import time

from compose_e2e import ADDRESS, open_letter, signed_in
from pelmora_db import stored_messages
from program_rig import check, run_rig, settle, wait_for

ORGANIZER = "marta.gil@contoso.test"
UID = "040000008200E00074C5B7101A82E008000000001D2F3A4B5C6DDC01000000000000000010000000"
SUBJECT = "Revisión trimestral"

ICS = "\r\n".join([
    "BEGIN:VCALENDAR",
    "METHOD:REQUEST",
    "PRODID:Microsoft Exchange Server 2010",
    "VERSION:2.0",
    "BEGIN:VTIMEZONE",
    "TZID:Romance Standard Time",
    "BEGIN:STANDARD",
    "DTSTART:16010101T030000",
    "TZOFFSETFROM:+0200",
    "TZOFFSETTO:+0100",
    "RRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=-1SU;BYMONTH=10",
    "END:STANDARD",
    "BEGIN:DAYLIGHT",
    "DTSTART:16010101T020000",
    "TZOFFSETFROM:+0100",
    "TZOFFSETTO:+0200",
    "RRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=-1SU;BYMONTH=3",
    "END:DAYLIGHT",
    "END:VTIMEZONE",
    "BEGIN:VEVENT",
    "ORGANIZER;CN=Marta Gil:mailto:" + ORGANIZER,
    "ATTENDEE;ROLE=REQ-PARTICIPANT;PARTSTAT=NEEDS-ACTION;RSVP=TRUE;CN=Yo Pruebas:mailto:" + ADDRESS,
    "ATTENDEE;ROLE=REQ-PARTICIPANT;PARTSTAT=ACCEPTED;RSVP=TRUE;CN=\"Pérez; Juan\":mailto:juan.perez@contoso.test",
    "DESCRIPTION;LANGUAGE=es-ES:Revisamos el trimestre.",
    "UID:" + UID,
    "SUMMARY;LANGUAGE=es-ES:" + SUBJECT,
    "DTSTART;TZID=Romance Standard Time:20270115T100000",
    "DTEND;TZID=Romance Standard Time:20270115T110000",
    "DTSTAMP:20261214T101500Z",
    "SEQUENCE:2",
    "LOCATION;LANGUAGE=es-ES:Sala Norte",
    "X-MICROSOFT-SKYPETEAMSMEETINGURL:https://teams.microsoft.com/l/meetup-join/19%3ameeting_e2e%40thread.v2/0",
    "BEGIN:VALARM",
    "DESCRIPTION:REMINDER",
    "TRIGGER;RELATED=START:-PT15M",
    "ACTION:DISPLAY",
    "END:VALARM",
    "END:VEVENT",
    "END:VCALENDAR",
    "",
])


def folded_base64(data):
    text = base64.b64encode(data).decode()
    return "\r\n".join(text[i:i + 76] for i in range(0, len(text), 76))


INVITATION = (
    "From: Marta Gil <%s>\r\nTo: Yo Pruebas <%s>\r\nSubject: %s\r\n"
    "Date: Mon, 14 Dec 2026 10:15:00 +0000\r\nMessage-ID: <inv-1@contoso.test>\r\nMIME-Version: 1.0\r\n"
    "Content-Type: multipart/alternative; boundary=\"alt\"\r\n\r\n"
    "--alt\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nRevisamos el trimestre.\r\n"
    "--alt\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<p>Revisamos el trimestre.</p>\r\n"
    "--alt\r\nContent-Type: text/calendar; charset=\"utf-8\"; method=REQUEST\r\nContent-Transfer-Encoding: base64\r\n\r\n"
    "%s\r\n--alt--\r\n"
    % (ORGANIZER, ADDRESS, "=?utf-8?q?Revisi=C3=B3n_trimestral?=", folded_base64(ICS.encode()))).encode()


HOSTILE_SUBJECT = "Zona de cada minuto"
HOSTILE_ICS = "\r\n".join([
    "BEGIN:VCALENDAR",
    "METHOD:REQUEST",
    "BEGIN:VTIMEZONE",
    "TZID:Minutely",
    "BEGIN:STANDARD",
    "DTSTART:16010101T000000",
    "TZOFFSETFROM:+0000",
    "TZOFFSETTO:+0100",
    "RRULE:FREQ=MINUTELY",
    "END:STANDARD",
    "END:VTIMEZONE",
    "BEGIN:VEVENT",
    "ORGANIZER:mailto:" + ORGANIZER,
    "UID:minutely-1",
    "SUMMARY:" + HOSTILE_SUBJECT,
    "DTSTART;TZID=Minutely:20270120T100000",
    "END:VEVENT",
    "END:VCALENDAR",
    "",
])
HOSTILE_INVITATION = (
    "From: Marta Gil <%s>\r\nTo: Yo Pruebas <%s>\r\nSubject: %s\r\n"
    "Date: Mon, 14 Dec 2026 11:15:00 +0000\r\nMessage-ID: <inv-2@contoso.test>\r\nMIME-Version: 1.0\r\n"
    "Content-Type: multipart/mixed; boundary=\"mix\"\r\n\r\n"
    "--mix\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nUna zona que cambia cada minuto.\r\n"
    "--mix\r\nContent-Type: text/calendar; charset=\"utf-8\"; method=REQUEST\r\n\r\n%s\r\n--mix--\r\n"
    % (ORGANIZER, ADDRESS, HOSTILE_SUBJECT, HOSTILE_ICS)).encode()


def calendar_part(raw):
    msg = email.message_from_bytes(raw, policy=email.policy.default)
    part = next((p for p in msg.walk() if p.get_content_type() == "text/calendar"), None)
    if part is None:
        return None
    data = part.get_payload(decode=True)
    return data.decode("utf-8").replace("\r\n ", "")


def run(desktop, app, smtp, db_file):
    row = settle(lambda: (lambda m: m if m.get("folder") == "inbox" else None)(stored_messages(db_file).get(SUBJECT, {})), 90)
    check("the invitation arrives on the desk from the IMAP server", bool(row), row)
    if not row:
        return
    check("synced mail holds no calendar bytes", not any(a.get("file") for a in row.get("attachments", [])), row.get("attachments"))
    letter = open_letter(app, row["id"])
    card = settle(lambda: app.eval(letter, "const c = document.querySelector('[data-testid=letter-invite]');"
                                           "return c && c.querySelector('[data-answer=accepted]') ? c.innerText : null;"), 60)
    check("the letter shows the invitation card, read from the file fetched from the server",
          bool(card) and SUBJECT in card and "Sala Norte" in card, card)
    desktop.screenshot("calendar-invitation.png")
    if not card:
        return
    app.eval(letter, "document.querySelector('[data-testid=letter-invite] [data-answer=accepted]').click(); return true;")
    sent = settle(lambda: [m for m in smtp.messages() if calendar_part(base64.b64decode(m["data"])) and
                           "METHOD:REPLY" in calendar_part(base64.b64decode(m["data"]))], 60)
    check("answering sends a REPLY through the SMTP server", bool(sent), smtp.events()[-5:])
    if not sent:
        return
    got = sent[0]
    ics = calendar_part(base64.b64decode(got["data"]))
    lines = ics.split("\r\n")
    check("the REPLY goes to the organiser alone", got["rcpt_tos"] == [ORGANIZER], got["rcpt_tos"])
    reply = email.message_from_bytes(base64.b64decode(got["data"]), policy=email.policy.default)
    part = next(p for p in reply.walk() if p.get_content_type() == "text/calendar")
    check("its calendar part names the method in its type, as other calendars read a reply (method=REPLY)",
          (part.get_param("method") or "").upper() == "REPLY", part.get("Content-Type"))
    check("it names the invitation's UID and SEQUENCE", "UID:" + UID in lines and "SEQUENCE:2" in lines, lines)
    attendees = [l for l in lines if l.startswith("ATTENDEE")]
    check("it carries one attendee, the user, accepted", len(attendees) == 1 and "PARTSTAT=ACCEPTED" in attendees[0]
          and attendees[0].endswith("mailto:" + ADDRESS), attendees)
    pressed = settle(lambda: app.eval(letter, "const b = document.querySelector('[data-testid=letter-invite] [data-answer=accepted]');"
                                              "return b && b.getAttribute('aria-pressed') === 'true';"), 30)
    check("the card shows the answer as given", pressed)
    desktop.screenshot("calendar-answered.png")


def hostile_zone(desktop, app, db_file):
    row = settle(lambda: stored_messages(db_file).get(HOSTILE_SUBJECT), 90)
    check("the invitation with a zone of every minute arrives", bool(row), row)
    if not row:
        return
    letter = open_letter(app, row["id"])
    opened = time.monotonic()
    card = wait_for("the hostile invitation's card", lambda: app.eval(
        letter, "const c = document.querySelector('[data-testid=letter-invite-title]'); return c ? c.innerText : null;"), 60)
    drawn = time.monotonic() - opened
    check("the letter draws the card of an invitation whose zone repeats every minute from 1601",
          card == HOSTILE_SUBJECT, card)
    answers = [app.eval(letter, "return await new Promise((r) => requestAnimationFrame(() => r(document.title !== undefined)));")
               for _ in range(3)]
    check("the letter window goes on answering and drawing frames", all(answers), answers)
    print("INFO the hostile invitation's card was drawn %.2f s after the window loaded" % drawn, flush=True)
    desktop.screenshot("calendar-hostile-zone.png")


def scenario(desktop, program_path, bridge_path):
    with signed_in(desktop, program_path, bridge_path, "calendar", INVITATION, more=[HOSTILE_INVITATION]) as (
            app, smtp, _, db_file):
        run(desktop, app, smtp, db_file)
        hostile_zone(desktop, app, db_file)


def main():
    program_path, out, bridge_path = sys.argv[1], sys.argv[2], sys.argv[3]
    return run_rig(out, lambda desktop: scenario(desktop, program_path, bridge_path))


if __name__ == "__main__":
    sys.exit(main())
