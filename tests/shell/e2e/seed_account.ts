// Writes pelmora.db for the compose scenario with the page's own store code through the
// shell's real SQL service: one IMAP + SMTP account on the loopback test servers (its
// password goes to the keyring separately), letters opening and compose windows in
// their own windows.
//
// usage (from ui/): npx vite-node ../tests/shell/e2e/seed_account.ts -- BRIDGE CONFIG-DIR IMAPS-PORT SMTPS-PORT [--notices]
// (--notices: arrival notices on, quiet in full screen on)
import { emptyMailbox } from "../../../ui/model/mailbox";
import type { AccountServer, Mailbox } from "../../../ui/model/types";
import { SqlDatabase } from "../../../ui/storage/sql";
import { SqliteMailboxStore } from "../../../ui/storage/sqliteMailboxStore";
import { stdioBridgeService } from "../../../ui/storage/testing/stdioBridge";

export const ACCOUNT_ID = "acc-imap";
export const ADDRESS = "pelmora@pelmora.test";

const server = (port: number): AccountServer => ({
  host: "127.0.0.1",
  port,
  security: "tls",
  username: "pelmora",
});

export function seedAccount(
  imapsPort: number,
  smtpsPort: number,
  notices = false,
): Mailbox {
  const empty = emptyMailbox();
  return {
    ...empty,
    accounts: [
      {
        id: ACCOUNT_ID,
        name: "Pruebas",
        email: ADDRESS,
        provider: "imap",
        color: "var(--wax)",
        fromName: "Yo Pruebas",
        servers: { imap: server(imapsPort), smtp: server(smtpsPort) },
        credentialRef: `account:${ADDRESS}`,
      },
    ],
    settings: {
      ...empty.settings,
      letterMode: "window",
      activeAccountId: ACCOUNT_ID,
      welcomeSeen: true,
      tourEnabled: false,
      ...(notices ? { notifyArrivals: true, notifyQuietFullscreen: true } : {}),
    },
  };
}

async function main() {
  const given = process.argv.slice(2).filter((a) => a !== "--");
  const notices = given.includes("--notices");
  const [bridge, folder, imaps, smtps] = given.filter((a) => a !== "--notices");
  if (!bridge || !folder || !imaps || !smtps)
    throw new Error(
      "usage: seed_account.ts BRIDGE CONFIG-DIR IMAPS-PORT SMTPS-PORT [--notices]",
    );
  const service = stdioBridgeService(bridge, folder);
  try {
    await new SqliteMailboxStore(
      new SqlDatabase("sqlite:pelmora.db", service),
    ).save(seedAccount(Number(imaps), Number(smtps), notices));
    process.stdout.write("seeded\n");
  } finally {
    await service.close();
  }
}

main().catch((error) => {
  process.stderr.write(
    `seed_account: ${error instanceof Error ? error.message : String(error)}\n`,
  );
  process.exit(1);
});
