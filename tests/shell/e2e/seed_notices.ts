// Writes pelmora.db for the notices scenario through the shell's real SQL service: one IMAP
// account on a loopback Dovecot and no letters, arrival notices on, cards that stay until
// acted on, held while a full-screen window is in front and summarised afterwards.
//
// usage (from ui/): npx vite-node ../tests/shell/e2e/seed_notices.ts -- BRIDGE CONFIG-DIR IMAP-PORT
import { emptyMailbox } from "../../../ui/model/mailbox";
import type { Mailbox } from "../../../ui/model/types";
import { SqlDatabase } from "../../../ui/storage/sql";
import { SqliteMailboxStore } from "../../../ui/storage/sqliteMailboxStore";
import { stdioBridgeService } from "../../../ui/storage/testing/stdioBridge";

function seed(port: number): Mailbox {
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
  try {
    await new SqliteMailboxStore(
      new SqlDatabase("sqlite:pelmora.db", service),
    ).save(seed(Number(port)));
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
