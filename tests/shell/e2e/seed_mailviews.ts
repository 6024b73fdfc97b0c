// Writes pelmora.db for the mail views scenario through the shell's real SQL service:
// one IMAP account on loopback Dovecot and nothing synced yet.
//
// usage (from ui/): npx vite-node ../tests/shell/e2e/seed_mailviews.ts -- BRIDGE CONFIG-DIR IMAPS-PORT
import { emptyMailbox } from "../../../ui/model/mailbox";
import type { Mailbox } from "../../../ui/model/types";
import { SqlDatabase } from "../../../ui/storage/sql";
import { SqliteMailboxStore } from "../../../ui/storage/sqliteMailboxStore";
import { stdioBridgeService } from "../../../ui/storage/testing/stdioBridge";

const ADDRESS = "pelmora@pelmora.test";

function seeded(imapsPort: number): Mailbox {
  const empty = emptyMailbox();
  const server = {
    host: "127.0.0.1",
    port: imapsPort,
    security: "tls" as const,
    username: "pelmora",
  };
  return {
    ...empty,
    accounts: [
      {
        id: "acc-imap",
        name: "Pruebas",
        email: ADDRESS,
        provider: "imap",
        color: "var(--wax)",
        fromName: "Yo Pruebas",
        servers: { imap: server, smtp: server },
        credentialRef: `account:${ADDRESS}`,
      },
    ],
    settings: {
      ...empty.settings,
      activeAccountId: "acc-imap",
      welcomeSeen: true,
      tourEnabled: false,
    },
  };
}

async function main() {
  const [bridge, folder, imaps] = process.argv
    .slice(2)
    .filter((a) => a !== "--");
  if (!bridge || !folder || !imaps)
    throw new Error("usage: seed_mailviews.ts BRIDGE CONFIG-DIR IMAPS-PORT");
  const service = stdioBridgeService(bridge, folder);
  try {
    await new SqliteMailboxStore(
      new SqlDatabase("sqlite:pelmora.db", service),
    ).save(seeded(Number(imaps)));
    process.stdout.write("seeded\n");
  } finally {
    await service.close();
  }
}

main().catch((error) => {
  process.stderr.write(
    `seed_mailviews: ${error instanceof Error ? error.message : String(error)}\n`,
  );
  process.exit(1);
});
