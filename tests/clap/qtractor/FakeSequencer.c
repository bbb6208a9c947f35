/* The ALSA sequencer calls Qtractor makes, answered by a stand-in that does nothing, so that
 * its engine starts on machines without /dev/snd/seq. For the Qtractor test only: preloaded
 * into Qtractor, never linked into anything we ship. (The stand-in described in the notes on
 * driving Qtractor on these machines.) */
#include <alsa/asoundlib.h>
#include <errno.h>
#include <unistd.h>
/* The address of dummy serves as the non-null handle; no function here looks behind it. A pfd of
   -1 means the pipe has not been made yet. */
static int dummy; static int pfd[2] = {-1,-1};
/* The pipe is made on the first open and kept for the life of the process: close leaves it alone,
   so a later open reuses it and hands out the same handle. */
int snd_seq_open(snd_seq_t **h, const char *n, int s, int m){ (void)n;(void)s;(void)m; if (pfd[0]<0) pipe(pfd); *h=(snd_seq_t*)&dummy; return 0; }
int snd_seq_close(snd_seq_t *h){(void)h;return 0;}
int snd_seq_client_id(snd_seq_t *h){(void)h;return 128;}
int snd_seq_alloc_queue(snd_seq_t *h){(void)h;return 0;}
int snd_seq_free_queue(snd_seq_t *h,int q){(void)h;(void)q;return 0;}
int snd_seq_set_client_name(snd_seq_t *h,const char*n){(void)h;(void)n;return 0;}
int snd_seq_control_queue(snd_seq_t *h,int q,int t,int v,snd_seq_event_t*e){(void)h;(void)q;(void)t;(void)v;(void)e;return 0;}
/* Port numbers count up from 0 across all handles. Neither deleting a port nor closing resets the
   counter, so a number is not handed out twice. */
static int port=0;
int snd_seq_create_simple_port(snd_seq_t *h,const char*n,unsigned c,unsigned t){(void)h;(void)n;(void)c;(void)t;return port++;}
int snd_seq_delete_simple_port(snd_seq_t *h,int p){(void)h;(void)p;return 0;}
int snd_seq_drain_output(snd_seq_t *h){(void)h;return 0;}
int snd_seq_drop_input(snd_seq_t *h){(void)h;return 0;}
int snd_seq_drop_output(snd_seq_t *h){(void)h;return 0;}
/* -EAGAIN is the answer of a non-blocking sequencer with an empty queue. Returning 0 would make
   the caller take the null event for a real one. */
int snd_seq_event_input(snd_seq_t *h,snd_seq_event_t**e){(void)h;*e=0;return -EAGAIN;}
int snd_seq_event_input_pending(snd_seq_t *h,int f){(void)h;(void)f;return 0;}
int snd_seq_event_output(snd_seq_t *h,snd_seq_event_t*e){(void)h;(void)e;return 0;}
int snd_seq_event_output_direct(snd_seq_t *h,snd_seq_event_t*e){(void)h;(void)e;return 0;}
int snd_seq_get_any_client_info(snd_seq_t *h,int c,snd_seq_client_info_t*i){(void)h;(void)c;(void)i;return -ENOENT;}
int snd_seq_get_any_port_info(snd_seq_t *h,int c,int p,snd_seq_port_info_t*i){(void)h;(void)c;(void)p;(void)i;return -ENOENT;}
/* Success here leaves the caller's info structure untouched, so it still holds whatever the caller
   put there; the queue status and tempo getters do the same. */
int snd_seq_get_port_info(snd_seq_t *h,int p,snd_seq_port_info_t*i){(void)h;(void)p;(void)i;return 0;}
int snd_seq_set_port_info(snd_seq_t *h,int p,snd_seq_port_info_t*i){(void)h;(void)p;(void)i;return 0;}
int snd_seq_get_queue_status(snd_seq_t *h,int q,snd_seq_queue_status_t*s){(void)h;(void)q;(void)s;return 0;}
int snd_seq_get_queue_tempo(snd_seq_t *h,int q,snd_seq_queue_tempo_t*t){(void)h;(void)q;(void)t;return 0;}
int snd_seq_set_queue_tempo(snd_seq_t *h,int q,snd_seq_queue_tempo_t*t){(void)h;(void)q;(void)t;return 0;}
int snd_seq_set_queue_timer(snd_seq_t *h,int q,snd_seq_queue_timer_t*t){(void)h;(void)q;(void)t;return 0;}
int snd_seq_poll_descriptors_count(snd_seq_t *h,short e){(void)h;(void)e;return 1;}
/* Fills exactly the one entry announced by the count above, whatever space is offered. Nothing
   writes to the pipe and its write end stays open, so a poll for input sees neither data nor a
   hang-up and waits out its timeout. */
int snd_seq_poll_descriptors(snd_seq_t *h,struct pollfd*p,unsigned int s,short e){(void)h;(void)s;p[0].fd=pfd[0];p[0].events=e;p[0].revents=0;return 1;}
/* -ENOENT on the first query ends an enumeration loop at once, so the caller finds no clients,
   ports or subscribers. */
int snd_seq_query_next_client(snd_seq_t *h,snd_seq_client_info_t*i){(void)h;(void)i;return -ENOENT;}
int snd_seq_query_next_port(snd_seq_t *h,snd_seq_port_info_t*i){(void)h;(void)i;return -ENOENT;}
int snd_seq_query_port_subscribers(snd_seq_t *h,snd_seq_query_subscribe_t*s){(void)h;(void)s;return -ENOENT;}
int snd_seq_remove_events(snd_seq_t *h,snd_seq_remove_events_t*r){(void)h;(void)r;return 0;}
int snd_seq_subscribe_port(snd_seq_t *h,snd_seq_port_subscribe_t*s){(void)h;(void)s;return 0;}
int snd_seq_unsubscribe_port(snd_seq_t *h,snd_seq_port_subscribe_t*s){(void)h;(void)s;return 0;}
