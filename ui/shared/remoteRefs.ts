// What an HTML text would fetch from the network if shown as it is; counted when a
// message enters the mailbox, so the reading view can say how much it held back.
// The reader lives beside the letter's cleaner, which judges addresses the same way.
export { isRemoteUrl } from '../letter/sanitise/urls';
export { cssUrls } from '../letter/sanitise/css';
export { srcsetUrls } from '../letter/sanitise/srcset';
export { countTracking, remoteRefs } from '../letter/sanitise/remoteRefs';
