import { Button } from '../../components/controls';
import { useTexts } from '../port';

export type WorkStep = { done: number; total: number } | 'writing';

/** The line of a long job with its cancel button: attachments gathered, then the file written. */
export function WorkProgress({ step, onCancel, mark }: { step: WorkStep; onCancel(): void; mark: string }) {
  const { t } = useTexts();
  return (
    <div className="data-progress" {...{ [mark]: '' }}>
      {step === 'writing' ? <progress /> : <progress max={step.total || 1} value={step.done} />}
      <span>{step === 'writing' ? t('settings.writingFile') : t('settings.gathering', { done: step.done, total: step.total })}</span>
      <Button variant="ghost" size="sm" onClick={onCancel}>
        {t('common.cancel')}
      </Button>
    </div>
  );
}
