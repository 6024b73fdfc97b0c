// The main window shows what full screen held back once the user is back.
import { quietQueue } from '../notices/quietQueue';
import { createQuietResume } from '../notices/resume';
import { shellNoticeServices } from '../notices/route';
import { mailStore } from '../store/port';

export function resumeQuietNotices(): void {
  const resume = createQuietResume({
    settings: () => mailStore.getState().mailbox?.settings ?? null,
    take: () => quietQueue.take(),
    heldCount: () => quietQueue.size,
    services: shellNoticeServices,
  });
  quietQueue.onHeld(() => resume.update());
  mailStore.subscribe((state, previous) => {
    if (state.mailbox?.settings !== previous.mailbox?.settings) resume.update();
  });
}
