/*
 * Calls into the objects the bridge hands to libKDX as libKDX's own compiled code does: through
 * the object's virtual table, by slot position, with no C++ declaration of the interfaces. The
 * positions are the scanning library's; the bridge's classes must put their operations there.
 * Records passed by reference are passed as pointers to their 32-bit words.
 */
#ifndef KDX_SLOTS_H
#define KDX_SLOTS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* IKDX_StorageInterface */
int32_t kdx_storage_open(void* area, int32_t mode);
void kdx_storage_close(void* area);
int32_t kdx_storage_read(void* area, unsigned long offset, void* buffer, unsigned long length);
int32_t kdx_storage_write(void* area, unsigned long offset, const void* data, unsigned long length);
int32_t kdx_storage_erase_all(void* area);
int32_t kdx_storage_flush(void* area);

/* IKDX_I2CInterface */
int32_t kdx_i2c_init(void* i2c);
int32_t kdx_i2c_deinit(void* i2c);
int32_t kdx_i2c_read(void* i2c, uint8_t address, uint8_t* data, uint32_t length);
int32_t kdx_i2c_write(void* i2c, uint8_t address, const uint8_t* data, uint32_t length);

/* IKDX_CameraInterface; `params` is {height, width}. */
int32_t kdx_camera_init(void* camera, const uint32_t params[2]);
int32_t kdx_camera_deinit(void* camera);
int32_t kdx_camera_start(void* camera);
int32_t kdx_camera_stop(void* camera);
void kdx_camera_register_notify_client(void* camera, void* client);
void kdx_camera_acquire_frame(void* camera, void* buffer);
void kdx_camera_hardware_reset(void* camera);

/* IKDX_BuffersAllocator */
int32_t kdx_allocator_get_buffer_info(const void* allocator, void* info);
int32_t kdx_allocator_create_buffer(void* allocator, void** buffer);
int32_t kdx_allocator_destroy_buffer(void* allocator, void* buffer);
void kdx_allocator_cache_invalidate(void* allocator, void* buffer);

/* IKDX_USART_ScanengineInterface and IKDX_USART_ScanengineIO */
void kdx_usart_get_port_name(void* usart, char* name);
void kdx_usart_hardware_reset(void* usart);
void* kdx_usart_get_io_handler(void* usart, int32_t line);
void kdx_usart_io_set_state(void* io, int32_t state);
int32_t kdx_usart_io_get_state(void* io);

/* IKDX_SPI_ScanengineInterface and IKDX_SPI_ScanengineIO; `params` is {mode, bits, speed}. */
int32_t kdx_spi_init(void* spi, const uint32_t params[3]);
int32_t kdx_spi_deinit(void* spi);
void kdx_spi_hardware_reset(void* spi);
void* kdx_spi_get_io_handler(void* spi, int32_t line);
int32_t kdx_spi_transfer(void* spi, const uint8_t* tx, uint8_t* rx, unsigned int length);
void kdx_spi_io_set_state(void* io, int32_t state);
int32_t kdx_spi_io_get_state(void* io);
void kdx_spi_io_register_status_changed_client(void* io, void* client);

#ifdef __cplusplus
}
#endif

#endif /* KDX_SLOTS_H */
