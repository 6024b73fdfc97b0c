// The frame signatures and templates share: a titled list with its "new" button, the empty
// note, the delete button that confirms with a toast, and the editor's cancel and save.
import type { ReactNode } from 'react';
import { Button } from '../../components/controls';
import { useI18n } from '../../i18n/I18nProvider';
import { showToast } from '../../store/port';

interface WritingBlockProps {
  testId: string;
  title: string;
  newLabel: string;
  onNew(): void;
  /** Shown instead of the list when it has no items. */
  emptyNote: string | null;
  /** The list items. */
  children: ReactNode;
  editor: ReactNode;
}

export function WritingBlock({ testId, title, newLabel, onNew, emptyNote, children, editor }: WritingBlockProps) {
  return (
    <section className="writing-block" data-testid={testId}>
      <header>
        <h2>{title}</h2>
        <Button size="sm" variant="outline" onClick={onNew}>
          {newLabel}
        </Button>
      </header>
      {emptyNote !== null && <p className="writing-empty">{emptyNote}</p>}
      <ul>{children}</ul>
      {editor}
    </section>
  );
}

export function DeleteButton({ onDelete, done }: { onDelete(): void; done: string }) {
  const { t } = useI18n();
  return (
    <Button
      size="sm"
      variant="danger"
      onClick={() => {
        onDelete();
        showToast({ tone: 'success', title: done });
      }}
    >
      {t('common.delete')}
    </Button>
  );
}

export function EditorButtons({ valid, save, cancel }: { valid: boolean; save(): void; cancel(): void }) {
  const { t } = useI18n();
  return (
    <div className="writing-buttons">
      <Button size="sm" onClick={cancel}>
        {t('common.cancel')}
      </Button>
      <Button size="sm" variant="primary" disabled={!valid} onClick={save}>
        {t('common.save')}
      </Button>
    </div>
  );
}
