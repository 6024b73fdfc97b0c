// Writes pelmora.db for the notices scenario through the shell's real SQL service: one IMAP
// account on a loopback Dovecot and no letters, arrival notices on, cards that stay until
// acted on, held while a full-screen window is in front and summarised afterwards; three events
// whose reminders fall due two and three hours after the seeding (the scenario moves the page's
// clock to them). Prints the seeding time in milliseconds.
//
// usage (from ui/): npx vite-node ../tests/shell/e2e/seed_notices.ts -- BRIDGE CONFIG-DIR IMAP-PORT
import { emptyMailbox } from "../../../ui/model/mailbox";
import type { Event, Mailbox } from "../../../ui/model/types";
import { SqlDatabase } from "../../../ui/storage/sql";
import { SqliteMailboxStore } from "../../../ui/storage/sqliteMailboxStore";
import { stdioBridgeService } from "../../../ui/storage/testing/stdioBridge";

const HOUR = 3_600_000;

function event(id: string, title: string, start: number, location: string): Event {
  return {
    id,
    accountId: "acc-imap",
    title,
    start: new Date(start).toISOString(),
    end: new Date(start + HOUR).toISOString(),
    allDay: false,
    location,
    attendees: [],
    tint: "var(--calendar)",
    reminders: [10],
    status: "accepted",
  };
}

function seed(port: number, at: number): Mailbox {
  const empty = emptyMailbox();
  const server = {
    host: "127.0.0.1",
    port,
    security: "none" as const,
    username: "pelmora",
  };
  return {
    ...empty,
    accounts: [
      {
        id: "acc-imap",
        name: "Dovecot",
        email: "pelmora@dovecot.test",
        provider: "imap",
        color: "var(--wax)",
        fromName: "Yo",
        servers: { imap: server, smtp: { ...server, port: 9 } },
      },
    ],
    events: [
      event("ev-presupuesto", "Revisión del presupuesto", at + 2 * HOUR, "Sala grande"),
      event("ev-proveedores", "Llamada con proveedores", at + 2 * HOUR, "Teléfono"),
      event("ev-cierre", "Cierre del trimestre", at + 3 * HOUR, "Sala chica"),
    ],
    settings: {
      ...empty.settings,
      letterMode: "sheet",
      activeAccountId: "acc-imap",
      welcomeSeen: true,
      tourEnabled: false,
      theme: "light",
      notifyArrivals: true,
      notifyStyle: "envelope",
      notifyPaper: "aviador",
      notifyDuration: 0,
      notifySound: "off",
      notifyQuietFullscreen: true,
      notifyResume: "summary",
    },
  };
}

async function main() {
  const [bridge, folder, port] = process.argv
    .slice(2)
    .filter((a) => a !== "--");
  if (!bridge || !folder || !port)
    throw new Error("usage: seed_notices.ts BRIDGE CONFIG-DIR IMAP-PORT");
  const service = stdioBridgeService(bridge, folder);
  const at = Date.now();
  try {
    await new SqliteMailboxStore(
      new SqlDatabase("sqlite:pelmora.db", service),
    ).save(seed(Number(port), at));
    process.stdout.write(`${at}\n`);
  } finally {
    await service.close();
  }
}

main().catch((error) => {
  process.stderr.write(
    `seed_notices: ${error instanceof Error ? error.message : String(error)}\n`,
  );
  process.exit(1);
});
