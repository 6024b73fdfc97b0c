import * as Dialog from '@radix-ui/react-dialog';
import type { ReactNode } from 'react';
import './accounts.css';

/** The dialog frame every account screen opens in. */
export function AccountDialog(props: { open: boolean; title: string; description?: string; onClose(): void; children: ReactNode; wide?: boolean }) {
  return (
    <Dialog.Root open={props.open} onOpenChange={(open) => !open && props.onClose()}>
      <Dialog.Portal>
        <Dialog.Overlay className="acct-dialog__backdrop" />
        <Dialog.Content className={props.wide ? 'acct-dialog acct-dialog--wide' : 'acct-dialog'} aria-describedby={undefined}>
          <Dialog.Title className="acct-dialog__title">{props.title}</Dialog.Title>
          {props.description && <Dialog.Description className="acct-dialog__hint">{props.description}</Dialog.Description>}
          {props.children}
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
