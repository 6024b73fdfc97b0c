// The mail page stays mounted while another page shows. Hidden by an Activity, it is out of
// layout and its effects are cleaned up (listeners, timers, store subscriptions), but its DOM and
// state stay: opening another page no longer tears the desk down, and coming back redraws no desk.
import { Activity, type ReactNode } from 'react';

export function KeptMailPage({ shown, mail, other }: { shown: boolean; mail: ReactNode; other: ReactNode }) {
  return (
    <>
      <Activity mode={shown ? 'visible' : 'hidden'}>{mail}</Activity>
      {!shown && other}
    </>
  );
}
