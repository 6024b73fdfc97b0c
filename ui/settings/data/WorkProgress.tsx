import { Button } from '../../components/controls';
import { useTexts } from '../port';

/** The line of a long job with its cancel button. */
export function WorkProgress({ done, total, onCancel, mark }: { done: number; total: number; onCancel(): void; mark: string }) {
  const { t } = useTexts();
  return (
    <div className="data-progress" {...{ [mark]: '' }}>
      <progress max={total || 1} value={done} />
      <span>{t('settings.gathering', { done, total })}</span>
      <Button variant="ghost" size="sm" onClick={onCancel}>
        {t('common.cancel')}
      </Button>
    </div>
  );
}
