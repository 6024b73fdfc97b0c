// Writes pelmora.db for the mail views scenario through the shell's real SQL service:
// one IMAP account on loopback Dovecot and nothing synced yet.
//
// usage (from ui/): npx vite-node ../tests/shell/e2e/seed_mailviews.ts -- BRIDGE CONFIG-DIR IMAPS-PORT
import { loopbackImapMailbox, saveSeeded } from "./seed_save";

saveSeeded("seed_mailviews", loopbackImapMailbox);
