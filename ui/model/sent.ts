// Turning the compose draft into the message that leaves, and placing it in the mailbox.
export { buildSentMessage, placeSent } from './outgoing';
