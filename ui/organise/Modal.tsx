import * as Dialog from '@radix-ui/react-dialog';
import type { ReactNode } from 'react';
import './organise.css';

/** The modal frame of the organising dialogs (rule editor, new stamp, PIN). */
export function Modal(props: { open: boolean; title: string; description?: string; onClose(): void; children: ReactNode }) {
  return (
    <Dialog.Root open={props.open} onOpenChange={(open) => !open && props.onClose()}>
      <Dialog.Portal>
        <Dialog.Overlay className="org-modal__backdrop" />
        <Dialog.Content className="org-modal" aria-describedby={undefined}>
          <Dialog.Title className="org-modal__title">{props.title}</Dialog.Title>
          {props.description && <Dialog.Description className="org-modal__hint">{props.description}</Dialog.Description>}
          {props.children}
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
